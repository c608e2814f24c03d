// Units and open modes, record writing and the normal end of a run.
#include "text/text_layer.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "interruption.hpp"
#include "text/free_write.hpp"
#include "unit_stream.hpp"

namespace text_layer {

namespace {

constexpr std::size_t file_buffer = std::size_t{1} << 20;
constexpr std::size_t console_buffer = std::size_t{1} << 12;
constexpr std::size_t write_out_at = std::size_t{1} << 16;
// A file's output is written out at least this often (seconds), so that a
// slow run, or one stopped by a signal or a power cut, keeps its finished
// lines.
constexpr std::int64_t write_out_every_ms = 1000;

std::int64_t now_ms() {
  struct timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::unique_ptr<TextLayer::Unit> standard_unit(int number, int fd, bool reading) {
  auto u = std::make_unique<TextLayer::Unit>();
  u->number = number;
  u->fd = fd;
  u->reading = reading;
  u->standard = true;
  if (reading) u->buf.resize(console_buffer);
  return u;
}

[[noreturn]] void open_error(int unit, std::string_view name, int err, const char* operation) {
  throw TextError(ErrorKind::open_failed, unit, std::string(name), {.operation = operation, .os_error = err});
}

// Opens `name` with the flags; a directory is refused like the system
// refuses it for writing, also when it is opened for reading.
int open_file(int unit, std::string_view name, int flags, const char* operation) {
  std::string path(name);
  int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) open_error(unit, name, errno, operation);
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    open_error(unit, name, EISDIR, operation);
  }
  return fd;
}

// A read buffer of the file's own size when it is small (an input file of a
// few lines needs no megabyte), of file_buffer otherwise; the buffer grows
// when a read needs more.
std::size_t read_buffer_size(int fd) {
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
      static_cast<std::uint64_t>(st.st_size) < file_buffer)
    return std::max<std::size_t>(static_cast<std::size_t>(st.st_size) + 1, console_buffer);
  return file_buffer;
}

}  // namespace

TextLayer::TextLayer(Dialect dialect) : dialect_(dialect) {
  units_[stdin_unit] = standard_unit(stdin_unit, STDIN_FILENO, true);
  units_[stdout_unit] = standard_unit(stdout_unit, STDOUT_FILENO, false);
}

TextLayer::~TextLayer() { close_all_quietly(); }

TextLayer::Unit* TextLayer::find(int unit) const {
  if (unit < 0 || unit >= static_cast<int>(units_.size())) return nullptr;
  return units_[static_cast<std::size_t>(unit)].get();
}

TextLayer::Unit& TextLayer::open_unit(int unit, bool for_reading) {
  interruption::UnitChange change;
  if (unit < 0 || unit >= static_cast<int>(units_.size()) || unit == stdin_unit || unit == stdout_unit)
    throw std::logic_error("unit number not available for files");
  if (units_[static_cast<std::size_t>(unit)]) throw std::logic_error("unit already open");
  auto u = std::make_unique<Unit>();
  u->number = unit;
  u->reading = for_reading;
  u->written_out_at = now_ms();
  u->last_put_at = u->written_out_at;
  units_[static_cast<std::size_t>(unit)] = std::move(u);
  return *units_[static_cast<std::size_t>(unit)];
}

void TextLayer::open_existing(int unit, std::string_view name) {
  int fd = open_file(unit, name, O_RDONLY, "open_existing");
  Unit& u = open_unit(unit, true);
  u.fd = fd;
  u.buf.resize(read_buffer_size(fd));
  u.name = std::string(name);
}

void TextLayer::open_default(int unit, std::string_view name) {
  std::string path(name);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    // A missing file is created empty; the first read then meets its end.
    int made = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (made < 0) open_error(unit, name, errno, "open_default");
    ::close(made);
  } else if (fd >= 0) {
    ::close(fd);
  }
  fd = open_file(unit, name, O_RDONLY, "open_default");
  Unit& u = open_unit(unit, true);
  u.fd = fd;
  u.buf.resize(read_buffer_size(fd));
  u.name = std::string(name);
}

void TextLayer::open_append(int unit, std::string_view name) {
  int fd = open_file(unit, name, O_WRONLY | O_CREAT | O_APPEND, "open_append");
  Unit& u = open_unit(unit, false);
  u.fd = fd;
  u.name = std::string(name);
}

void TextLayer::close_unit(int unit) {
  Unit* u = find(unit);
  if (!u || u->standard) throw std::logic_error("close of a unit that is not open");
  interruption::UnitChange change;
  std::unique_ptr<Unit> owned = std::move(units_[static_cast<std::size_t>(unit)]);
  int err = owned->reading ? 0 : owned->write_out();
  if (::close(owned->fd) != 0 && err == 0) err = errno;
  if (err != 0)
    throw TextError(ErrorKind::write_failed, unit, owned->name, {.operation = "close_unit", .os_error = err});
}

TextLayer::Unit& TextLayer::input(int unit) {
  Unit* u = find(unit);
  if (!u || !u->reading) throw std::logic_error("read from a unit not open for reading");
  if (u->standard) flush_stdout();
  return *u;
}

TextLayer::Unit& TextLayer::output(int unit) {
  Unit* u = find(unit);
  if (!u || u->reading) throw std::logic_error("write to a unit not open for writing");
  return *u;
}

void TextLayer::flush_stdout() {
  interruption::UnitChange change;
  Unit& out = *units_[stdout_unit];
  if (int err = out.write_out(); err != 0)
    throw TextError(ErrorKind::write_failed, stdout_unit, {}, {.operation = "write", .os_error = err});
}

void TextLayer::put(Unit& u, std::string_view text) {
  interruption::UnitChange change;
  u.pending.append(text);
  // The console shows each record as it is written; files are written out
  // in large pieces, and at least once a second. A write-out for the time
  // that fails is not reported there but at the next one for the size (or
  // at the close), so that a full disk stops the run at the same record
  // however fast the run goes.
  bool due = u.standard || u.pending.size() >= write_out_at;
  if (!due) {
    // Due a second after the last write-out, and at once when the record
    // before came a second or more ago (a slow run: every line).
    const std::int64_t now = now_ms();
    const bool slow = now - u.last_put_at >= write_out_every_ms;
    u.last_put_at = now;
    if (!u.timed_write_failed && (slow || now - u.written_out_at >= write_out_every_ms)) {
      u.written_out_at = now;
      u.timed_write_failed = u.write_out() != 0;
    }
  }
  if (due) {
    if (int err = u.write_out(); err != 0)
      throw TextError(ErrorKind::write_failed, u.number, u.name, {.operation = "write", .os_error = err});
  }
}

void TextLayer::write_out_waiting(int unit) {
  Unit& u = output(unit);
  if (u.standard || u.pending.empty() || u.timed_write_failed) return;
  const std::int64_t now = now_ms();
  if (now - u.written_out_at < write_out_every_ms) return;
  interruption::UnitChange change;
  u.written_out_at = now;
  u.timed_write_failed = u.write_out() != 0;
}

void TextLayer::write_fields(int unit, const FieldFormat& format, std::span<const Value> values) {
  last_unit_ = unit;
  last_was_read_ = false;
  any_sequential_ = true;
  any_formatted_ = true;
  format_in_force_ = format.text;
  Unit& u = output(unit);
  record_.clear();
  format_fields(record_, format, values, dialect_);
  put(u, record_);
  format_in_force_ = {};
}

void TextLayer::write_free(int unit, std::span<const Value> values) {
  last_unit_ = unit;
  last_was_read_ = false;
  any_formatted_ = true;
  format_in_force_ = "list io";
  Unit& u = output(unit);
  record_.clear();
  format_free(record_, values, dialect_);
  put(u, record_);
}

int TextLayer::stop_program() {
  interruption::UnitChange change;
  for (std::size_t n = 0; n < units_.size(); ++n) {
    if (units_[n] && !units_[n]->standard) close_unit(static_cast<int>(n));
  }
  flush_stdout();
  return 0;
}

void TextLayer::close_all_quietly() noexcept {
  interruption::UnitChange change;
  for (auto& u : units_) {
    if (!u) continue;
    if (!u->reading) u->write_out();
    if (!u->standard) {
      ::close(u->fd);
      u.reset();
    }
  }
}

std::vector<TextError> TextLayer::close_all_reporting() noexcept {
  interruption::UnitChange change;
  std::vector<TextError> failures;
  for (auto& u : units_) {
    if (!u) continue;
    int err = u->reading ? 0 : u->write_out();
    if (!u->standard) {
      if (::close(u->fd) != 0 && err == 0 && !u->reading) err = errno;
    }
    if (err != 0) {
      try {
        failures.push_back(TextError(ErrorKind::write_failed, u->number, u->name,
                                     {.operation = "close_unit", .os_error = err}));
      } catch (...) {
        // No room to say it: the first report still goes out.
      }
    }
    if (!u->standard) u.reset();
  }
  return failures;
}

TextError TextLayer::out_of_memory() const {
  const Unit* u = last_unit_ >= 0 && last_unit_ < static_cast<int>(units_.size())
                      ? units_[static_cast<std::size_t>(last_unit_)].get()
                      : nullptr;
  return TextError(ErrorKind::no_memory, last_unit_, u ? u->name : std::string(),
                   {.operation = last_was_read_ ? "read" : "write"});
}

void TextLayer::write_out_all_for_signal() noexcept {
  for (auto& u : units_) {
    if (!u || u->reading || u->pending.empty()) continue;
    std::size_t written;
    write_all(u->fd, u->pending.data(), u->pending.size(), written);
  }
}

}  // namespace text_layer
