// The text layer: numbered units opened by name, free-form reading, header
// lines, fixed-field and free-form writing, and the end of a run. One
// TextLayer per program run, of the program's dialect.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text/dialect.hpp"
#include "text/field_format.hpp"
#include "text/text_error.hpp"
#include "text/value.hpp"

namespace text_layer {

inline constexpr int stdin_unit = 5;
inline constexpr int stdout_unit = 6;

class TextLayer {
 public:
  explicit TextLayer(Dialect dialect);
  ~TextLayer();
  TextLayer(const TextLayer&) = delete;
  TextLayer& operator=(const TextLayer&) = delete;

  Dialect dialect() const { return dialect_; }
  // The program's name, shown by the wide report's locator line.
  void set_program_name(std::string_view name) { program_name_ = name; }

  // Open modes. open_existing: an existing file for reading (missing is an
  // error). open_default: opens or creates, the mode without a status: a file
  // for reading from its start, created empty when missing (the first read
  // then meets its end). open_append: a file for writing after its existing
  // content, created when missing.
  void open_existing(int unit, std::string_view name);
  void open_default(int unit, std::string_view name);
  void open_append(int unit, std::string_view name);
  // Writes out what is buffered and frees the unit.
  void close_unit(int unit);

  // Reads one free-form record into the variables. Returns false only when
  // the end of the file was met and the caller asked for the end branch;
  // the values stored until then are kept.
  bool read_free(int unit, std::span<const ReadItem> items, bool end_branch = false);
  bool read_free(int unit, std::initializer_list<ReadItem> items, bool end_branch = false) {
    return read_free(unit, std::span<const ReadItem>(items.begin(), items.size()), end_branch);
  }

  // Bulk free-form reading, for a reader that converts many records at once
  // and hands everything unusual back to read_free. The position of an
  // input unit (its offset in the file and its line) and the data buffered
  // there, at least `want` bytes unless the file ends first; the layer's
  // state becomes that of a free-form read. The data is empty once a read
  // has met the end of the file; it stays valid until the next read.
  struct InputWindow {
    std::string_view data;
    std::uint64_t offset = 0;  // bytes of the file before the read position
    long line = 1;             // line of the read position, from 1
  };
  InputWindow input_window(int unit, std::size_t want);
  // Reads up to `bytes` of the unit's file at `offset` into `to` without
  // moving the read position; callable from several threads at once (and
  // from none of the layer's other operations meanwhile). Returns the bytes
  // read, fewer at the end of the file, or -1 where the system refuses
  // (the reader then leaves those records to read_free, which reports it).
  long read_at(int unit, std::uint64_t offset, char* to, std::size_t bytes) const;
  // The size of the unit's file now (0 where the system does not tell).
  std::uint64_t input_size(int unit) const;
  // Records read by such a reader: the read position moves `bytes` on, to
  // the start of a line (past the buffered data if need be), crossing
  // `lines` line ends; the state is that of a free-form read that gave
  // `values` values.
  void take_input(int unit, std::uint64_t bytes, long lines, std::size_t values);

  // How many variables of the last read_free received a value (null values
  // and those after a slash keep theirs and do not count).
  std::size_t values_given() const { return values_given_; }

  // Consumes one whole line with the format "(A76)"; returns the 50-character
  // text that the dialect gives to the caller's variable.
  std::string read_text_line(int unit);

  void write_fields(int unit, const FieldFormat& format, std::span<const Value> values);
  void write_fields(int unit, const FieldFormat& format, std::initializer_list<Value> values) {
    write_fields(unit, format, std::span<const Value>(values.begin(), values.size()));
  }
  void write_free(int unit, std::span<const Value> values);
  void write_free(int unit, std::initializer_list<Value> values) {
    write_free(unit, std::span<const Value>(values.begin(), values.size()));
  }

  // Normal end: writes out and closes every unit still open; returns the
  // exit status 0 (a close that fails raises a TextError).
  int stop_program();

  // Abnormal end after an error: writes out and closes every open unit as
  // far as the system lets it, prints the dialect's report on standard error
  // and returns the dialect's failure status.
  int fail(const TextError& error);
  // The report that fail() prints for `error`, from the layer's present state.
  std::string error_report(const TextError& error) const;

  // Closes every unit, ignoring failures (for the destructor).
  void close_all_quietly() noexcept;
  // Writes out and closes every unit on the error path; returns the write-out
  // failures, each to be reported after the run's first report.
  std::vector<TextError> close_all_reporting() noexcept;
  // The reports of such failures, one after the other.
  std::string lost_output_reports(const std::vector<TextError>& failures);

  // Writes out what every output unit holds with nothing but system calls,
  // for the end of a run by a signal.
  void write_out_all_for_signal() noexcept;

  // Writes out what standard output holds.
  void flush_console() { flush_stdout(); }

  // Writes out an output file's records when its last write-out was a
  // second or more ago, as the next record would (a failure is reported
  // like that of such a timed write-out): for a long computation between
  // records, so that a finished line does not wait for the next one.
  void write_out_waiting(int unit);

  // The error that stands for an allocation that failed: the unit of the
  // last read or write call, where the run was.
  TextError out_of_memory() const;

  struct Unit;  // an open stream; defined in the implementation

 private:
  Unit& open_unit(int unit, bool for_reading);
  Unit* find(int unit) const;
  Unit& input(int unit);
  Unit& output(int unit);
  void flush_stdout();
  void put(Unit& u, std::string_view text);

  Dialect dialect_;
  std::string program_name_;
  std::array<std::unique_ptr<Unit>, 100> units_;
  std::string record_;  // scratch for rendering one record

  // What the compact report shows: the format in force and the four words.
  // Empty: none; "list io"; "(A76)"; or the text of the format being written
  // (shown only while that call runs, so the view never outlives it).
  std::string_view format_in_force_;
  bool last_was_read_ = false;
  bool any_sequential_ = false;
  bool any_formatted_ = false;
  int last_unit_ = stdout_unit;   // unit of the last read or write call
  std::size_t values_given_ = 0;  // variables the last read_free gave a value
};

}  // namespace text_layer
