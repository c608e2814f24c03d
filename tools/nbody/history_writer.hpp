// Writes the orbit history orbitas.sal: two header lines, then per epoch
// "t n" and n lines "number a e i node argper M" (angles in degrees), numbers
// in the shortest decimal form that reads back to the same double, or, when
// compact, in fixed decimals small enough for fixtures (a to 1e-7 AU, e to
// 1e-8, i, node and argper to 1e-6 degrees, M to 1e-3 degrees).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "orbital_elements.hpp"

namespace nbody {

void append_header(std::string& out, const std::string& first, const std::string& second);
void append_epoch(std::string& out, double t, const std::vector<std::int32_t>& numbers,
                  const std::vector<Elements>& elements, bool compact = false);

}  // namespace nbody
