// Fixed-field formats such as "(I6,I6,F14.2,F8.4,F14.7,F14.7)" and the
// rendering of records by them.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text/dialect.hpp"
#include "text/value.hpp"

namespace text_layer {

// One field descriptor, repeat count already expanded away.
struct Field {
  char kind;   // 'I', 'F', 'E' or 'A'
  int width;   // w, columns
  int digits;  // d, digits after the point (F, E); 0 for I and A
};

// A parsed format: the fields in order with repeat counts expanded, and the
// format's own text (shown by the compact error report as "last format").
struct FieldFormat {
  std::vector<Field> fields;
  std::string text;

  // Parses "(" field { "," field } ")"; throws std::invalid_argument on
  // anything else.
  static FieldFormat parse(std::string_view text);
};

// Appends the record(s) that write_fields produces for `values` to `out`,
// each ended by '\n'. More values than fields start a new record with the
// format from its first field again; fewer end the record after the last
// value.
void format_fields(std::string& out, const FieldFormat& format, std::span<const Value> values,
                   Dialect dialect);

// Single fields, exactly w characters, appended to `out`.
void format_i_field(std::string& out, std::int32_t value, int width);
void format_f_field(std::string& out, double value, int width, int digits, Dialect dialect);
void format_e_field(std::string& out, double value, int width, int digits, Dialect dialect);
void format_a_field(std::string& out, std::string_view text, int width);

}  // namespace text_layer
