// The planets' modes as properfreq writes them in its term table
// (properfreq.det): after '#' header lines, one line per term,
//   object signal term f("/yr) f(cycles/yr) amplitude phase(deg) ...
// with signal z (amplitude dimensionless) or zeta (amplitude in degrees),
// the phase the term's angle at t = 0 of the analysed history. Further
// columns (uncertainties, the term's name) are not read.
#pragma once

#include <string_view>
#include <vector>

#include "secular/planet_modes.hpp"

namespace secular {

struct ObjectModes {
  long object = 0;
  PlanetModes modes;  // in the units of ModeTerm
};

// The objects of the table in order of first appearance, each with its z
// and zeta terms in the order of the lines. A file of appended runs (each
// run opens with header lines) gives its last run. A line that is not a
// term line (too few columns, a signal other than z or zeta, a number that
// does not read or is not finite, a negative amplitude) throws
// std::invalid_argument("line N: ...").
std::vector<ObjectModes> parse_planet_modes_table(std::string_view text);

// Planets' modes by object number: for each entry of `objects` the modes of
// that object in `table`; an object absent from the table throws
// std::invalid_argument naming it.
std::vector<PlanetModes> select_objects(const std::vector<ObjectModes>& table,
                                        const std::vector<long>& objects);

}  // namespace secular
