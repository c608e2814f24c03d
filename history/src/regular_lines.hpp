// The numbers of the history's regular lines, converted without the
// free-form reader but with its number scanner: the leading values of a
// line, each a number of the reader's grammar followed by a blank, a tab or
// the line's end ("\n" or "\r\n"). The reader reads such a value from the
// same characters with the same scanner and converter to the same double,
// so a record whose values are all of this form may be taken from here. Anything else (a comma, a slash, a
// repeat count, a stray character, a record over several lines) ends a line's values here and is left to the
// free-form reader, whose report is then the one written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "history/history.hpp"

namespace orbit_history::regular_detail {

// Values a record of the history needs at most: number and six elements.
inline constexpr int max_values = 7;

struct LineNumbers {
  std::uint32_t end = 0;   // offset just past the line's '\n' in the converted text
  std::uint8_t count = 0;  // leading values converted, 0..max_values
  bool integer0 = false;   // value 0 is a 32-bit integer written as one
  bool integer1 = false;   // value 1 likewise
  std::int32_t int0 = 0, int1 = 0;
  double value[max_values];  // the values as doubles
  double derived = 0;        // derive(elements) of an object line, when asked for
  // Of an object line, for a sink's grouped stores: its group, and the
  // epoch of the record once the reading thread has taken it (-1: not
  // taken as a record).
  std::int32_t group = 0;
  std::int32_t epoch = -1;
};

using Derive = double (*)(const ElementSet&);
using DeriveTerm = SineTerm (*)(const ElementSet&);

// Whether the line holds a whole epoch record (t, n) or object record.
inline bool epoch_line(const LineNumbers& l) { return l.count >= 2 && l.integer1; }
inline bool object_line(const LineNumbers& l) { return l.count >= max_values && l.integer0; }

inline ElementSet elements_of(const LineNumbers& l) {
  return {l.value[1], l.value[2], l.value[3], l.value[4], l.value[5], l.value[6]};
}

// Converts the lines of text[begin, end), where `end` is just past a '\n'
// and `begin` the start of a line, appending one LineNumbers per line (its
// `end` relative to text). `derive`, when given, is applied to every object
// line; with `term` (the same value as factor times sine), the lines' sines
// are taken together.
void convert_lines(std::string_view text, std::size_t begin, std::size_t end, Derive derive, DeriveTerm term,
                   std::vector<LineNumbers>& out);

}  // namespace orbit_history::regular_detail
