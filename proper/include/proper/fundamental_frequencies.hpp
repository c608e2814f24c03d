// The planets' secular fundamental frequencies against which the terms of z
// and zeta are identified, in arcsec/yr.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace proper {

struct Fundamental {
  std::string name;     // "g5", "s6", ...
  double value = 0;     // arcsec/yr
  bool combine = true;  // enters the simple combinations (the outer planets)
};

struct FundamentalTable {
  std::vector<Fundamental> g;  // frequencies of the perihelia (terms of z)
  std::vector<Fundamental> s;  // frequencies of the nodes (terms of zeta)
};

// The built-in table: the fundamental frequencies of the planetary secular
// solution of Laskar (1990, Icarus 88, 266), rounded to the figures that
// proper-element work usually quotes (g5 = 4.257, g6 = 28.245, s6 = -26.348,
// s4 = -17.755 "/yr); s5 = 0 is the invariable plane's own (fixed) node.
// Only the outer planets' frequencies combine: the inner planets' forced
// terms are small and their combinations smaller still.
const FundamentalTable& default_fundamentals();

// A table holds at most this many frequencies of each kind (the naming of
// a term costs about n^2 log n for n of them), and a line at most this many
// bytes, but for a comment.
inline constexpr std::size_t max_fundamentals = 1000;
inline constexpr std::size_t max_table_line = 4096;

// Reads a table from text: one frequency per line, "name value [combine]",
// name starting with g or s, value in arcsec/yr (finite), combine 0 or 1
// (default 1); blank lines and lines starting with '#' skipped. Throws
// std::invalid_argument with the line number at the first line it cannot
// take.
FundamentalTable parse_fundamentals(std::string_view text);

// The same from the file at `path`, read line by line and refused at its
// first bad line; throws text_layer::ProgramError naming the file (and the
// line) when it is a directory, cannot be read or holds a bad line.
FundamentalTable read_fundamentals_file(const std::string& path);

}  // namespace proper
