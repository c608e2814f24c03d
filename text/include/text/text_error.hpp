// An input, output or file error of the text layer. Raised once, where it is
// found, with what the dialect's report needs; each main catches it in one
// place (run_program).
#pragma once

#include <cstring>
#include <stdexcept>
#include <string>

namespace text_layer {

enum class ErrorKind {
  open_failed,       // an open refused by the system; os_text holds its reason
  end_in_read,       // end of file inside read_free ("list in")
  end_at_start,      // a read after an earlier one met the end ("read start")
  end_in_text_line,  // end of file inside read_text_line ("fmt")
  invalid_number,    // no number where a value should begin
  invalid_integer,   // point or exponent letter in an integer
  exponent_field,    // exponent letter or sign not followed by a digit
  bad_repeat,        // repeat count without digits, zero or signed
  repeat_overflow,   // repeat count above the reader's limit
  integer_overflow,  // integer outside the 32-bit range
  bad_real,          // wide: a real variable given something that is not a number
  bad_integer,       // wide: an integer variable given anything but sign and digits
  read_failed,       // a read that the system refused
  write_failed,      // a write or close that the system refused
  no_memory,         // the tables of the run could not be given the memory they need
};

// Where an error arose, besides its unit: what the reports show of it.
struct ErrorPlace {
  const char* operation = "";  // the failing call: "read_free", "open_append", ...
  long line = 0;               // input line of the failure, from 1; 0 when not reading
  int item = 0;                // position of the variable in the read_free list, from 1
  int os_error = 0;            // the system's error number (errno) of a refusal, 0 for none
};

struct TextError : std::runtime_error {
  ErrorKind kind;
  int unit;               // unit number of the failing call
  std::string file;       // file name, empty for standard input and output
  int item;               // position of the variable in the read_free list, from 1
  std::string os_text;    // the system's text for open, read and write failures
  const char* operation;  // the failing call: "read_free", "open_append", ...
  long line;              // input line of the failure, from 1; 0 when not reading

  // The one way an error is made: throw TextError(kind, unit, file, {.operation = ..., .line = ...}).
  TextError(ErrorKind kind, int unit, std::string file, const ErrorPlace& at = {})
      : std::runtime_error("text layer error"),
        kind(kind),
        unit(unit),
        file(std::move(file)),
        item(at.item),
        os_text(at.os_error != 0 ? std::strerror(at.os_error) : ""),
        operation(at.operation),
        line(at.line) {}
};

// A refusal of the program's own (a table or range it cannot serve): the
// message is printed alone on standard error and the run fails.
struct ProgramError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace text_layer
