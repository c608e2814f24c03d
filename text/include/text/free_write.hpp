// Free-form (list-directed) records in the two output styles.
#pragma once

#include <span>
#include <string>

#include "text/dialect.hpp"
#include "text/value.hpp"

namespace text_layer {

// Appends the line(s) of one free-form record to `out`, each ended by '\n';
// an empty list gives an empty line.
void format_free(std::string& out, std::span<const Value> values, Dialect dialect);

// The rendering of one real in each style, without the separating blank of
// the record: compact "-1.5" / "1.5" preceded by its sign column, wide the
// 25-column form.
void format_free_real(std::string& out, double value, Dialect dialect);

}  // namespace text_layer
