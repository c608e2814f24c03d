// The abnormal end of a run: every open unit written out and closed, then
// the dialect's report on standard error.
#include <cerrno>
#include <cstring>
#include <string>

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
  }
  return "error";
}

// The wide report's message after its run-time error prefix.
std::string wide_message(const TextError& e) {
  const std::string item = std::to_string(e.item);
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
  }
  return "Error";
}

}  // namespace

int TextLayer::fail(const TextError& e) {
  close_all_quietly();
  write_standard_error(error_report(e));
  return rules_of(dialect_).failure_status;
}

std::string TextLayer::error_report(const TextError& e) const {
  std::string report;
  if (rules_of(dialect_).report == ReportShape::state_lines) {
    report = compact_error_line(e) + "\n";
    report += "apparent state: unit " + std::to_string(e.unit) + " ";
    report += e.file.empty() ? std::string("(unnamed)") : "named " + e.file;
    report += "\n";
    if (!format_in_force_.empty()) report += "last format: " + std::string(format_in_force_) + "\n";
    report += std::string("lately ") + (last_was_read_ ? "reading" : "writing") + " " +
              (any_sequential_ ? "sequential" : "direct") + " " +
              (any_formatted_ ? "formatted" : "unformatted") + " external IO\n";
    return report;
  }
  report = "At " + std::string(*e.operation ? e.operation : "input/output");
  if (!program_name_.empty()) report += " in " + program_name_;
  report += " (unit = " + std::to_string(e.unit) + ", file = '" +
            (e.file.empty() ? std::string(e.unit == stdin_unit ? "standard input" : "standard output") : e.file) +
            "'";
  if (e.line > 0) report += ", line " + std::to_string(e.line);
  report += ")\n";
  report += "Run-time error: " + wide_message(e) + "\n";
  return report;
}

}  // namespace text_layer
