// The abnormal end of a run: every open unit written out and closed, then
// the dialect's report on standard error.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "text/message_number.hpp"
#include "text/text_layer.hpp"
#include "unit_stream.hpp"

namespace text_layer {

namespace {

// The compact report's first line: context and message.
std::string compact_error_line(const TextError& e) {
  switch (e.kind) {
    case ErrorKind::open_failed: return "open: " + e.os_text;
    case ErrorKind::end_in_read: return "list in: end of file";
    case ErrorKind::end_at_start: return "read start: end of file";
    case ErrorKind::end_in_text_line: return "fmt: end of file";
    case ErrorKind::invalid_number:
    case ErrorKind::bad_real:
    case ErrorKind::bad_integer: return "invalid number: incomprehensible list input";
    case ErrorKind::invalid_integer: return "invalid integer: read unexpected character";
    case ErrorKind::exponent_field: return "exponent field: incomprehensible list input";
    case ErrorKind::bad_repeat:
    case ErrorKind::repeat_overflow: return "bad repetition count: incomprehensible list input";
    case ErrorKind::integer_overflow: return "integer overflow: value outside the 32-bit integer range";
    case ErrorKind::read_failed: return "read: " + e.os_text;
    case ErrorKind::write_failed: return "write: " + e.os_text;
    case ErrorKind::no_memory: return "memory: not enough memory for the run's tables";
  }
  return "error";
}

// The wide report's message after its run-time error prefix.
std::string wide_message(const TextError& e) {
  const std::string item = number_text(e.item);
  switch (e.kind) {
    case ErrorKind::open_failed:
      if (e.os_text == std::strerror(EACCES)) return "Permission denied trying to open file '" + e.file + "'";
      if (e.os_text == std::strerror(EISDIR)) return "'" + e.file + "' is a directory";
      return e.os_text;
    case ErrorKind::end_in_read:
    case ErrorKind::end_at_start:
    case ErrorKind::end_in_text_line: return "End of file";
    case ErrorKind::invalid_number:
    case ErrorKind::exponent_field:
    case ErrorKind::bad_real: return "Bad real number in item " + item + " of list input";
    case ErrorKind::invalid_integer:
    case ErrorKind::bad_integer: return "Bad integer for item " + item + " in list input";
    case ErrorKind::bad_repeat: return "Zero repeat count in item " + item + " of list input";
    case ErrorKind::repeat_overflow: return "Repeat count overflow in item " + item + " of list input";
    case ErrorKind::integer_overflow: return "Integer overflow while reading item " + item;
    case ErrorKind::read_failed: return "Read error: " + e.os_text;
    case ErrorKind::write_failed: return "Write error: " + e.os_text;
    case ErrorKind::no_memory: return "Memory allocation failed";
  }
  return "Error";
}

}  // namespace

int TextLayer::fail(const TextError& e) {
  // The report is made while the units are still open (it may look at the
  // failing file); then every unit is written out and closed, and a
  // write-out that fails there is reported after the first report.
  std::string report;
  try {
    report = error_report(e);
  } catch (...) {
    report = "error report: not enough memory\n";
  }
  std::vector<TextError> lost = close_all_reporting();
  // A unit whose write already failed is not reported a second time.
  if (e.kind == ErrorKind::write_failed)
    std::erase_if(lost, [&](const TextError& f) { return f.unit == e.unit; });
  write_standard_error(report);
  write_standard_error(lost_output_reports(lost));
  return rules_of(dialect_).failure_status;
}

std::string TextLayer::lost_output_reports(const std::vector<TextError>& failures) {
  std::string text;
  // A write-out is no call with a format of its own.
  format_in_force_ = {};
  last_was_read_ = false;
  for (const TextError& f : failures) text += error_report(f);
  return text;
}

namespace {

// A file whose first megabyte has carriage returns but no line feed seems to
// be written with carriage returns alone as line ends, which readers take as
// one long line: the report says so.
bool carriage_return_line_ends(int fd) {
  static char head[1 << 20];
  const ssize_t got = ::pread(fd, head, sizeof head, 0);
  if (got <= 0) return false;
  const auto n = static_cast<std::size_t>(got);
  return std::memchr(head, '\n', n) == nullptr && std::memchr(head, '\r', n) != nullptr;
}

constexpr const char* carriage_return_hint =
    "the file seems to use carriage returns alone as line ends: no line feed in its first megabyte";

}  // namespace

std::string TextLayer::error_report(const TextError& e) const {
  std::string hint;
  if (const Unit* u = find(e.unit); u && u->reading && !u->standard && carriage_return_line_ends(u->fd))
    hint = carriage_return_hint;
  std::string report;
  if (rules_of(dialect_).report == ReportShape::state_lines) {
    report = compact_error_line(e) + "\n";
    report += "apparent state: unit " + number_text(e.unit) + " ";
    report += e.file.empty() ? std::string("(unnamed)") : "named " + e.file;
    report += "\n";
    if (!format_in_force_.empty()) report += "last format: " + std::string(format_in_force_) + "\n";
    report += std::string("lately ") + (last_was_read_ ? "reading" : "writing") + " " +
              (any_sequential_ ? "sequential" : "direct") + " " +
              (any_formatted_ ? "formatted" : "unformatted") + " external IO\n";
    if (!hint.empty()) report += "hint: " + hint + "\n";
    return report;
  }
  report = "At " + std::string(*e.operation ? e.operation : "input/output");
  if (!program_name_.empty()) report += " in " + program_name_;
  report +=
      " (unit = " + number_text(e.unit) + ", file = '" +
      (e.file.empty() ? std::string(e.unit == stdin_unit ? "standard input" : "standard output") : e.file) +
      "'";
  if (e.line > 0) report += ", line " + number_text(e.line);
  report += ")\n";
  report += "Run-time error: " + wide_message(e) + "\n";
  if (!hint.empty()) report += "Hint: " + hint + "\n";
  return report;
}

}  // namespace text_layer
