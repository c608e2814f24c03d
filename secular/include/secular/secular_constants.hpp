// Constants of the secular model. The angle constants are formed from
// atan(1) when the program starts, in the order 2*pi, pi, degrees to radians,
// so that every program of the model works with the same doubles. Order
// fixed: see EXACTNESS.
#pragma once

#include <cmath>

namespace secular {

inline const double two_pi = std::atan(1.0) * 8.0;
inline const double pi = two_pi * 0.5;
inline const double deg_to_rad = pi / 180.0;

// Gauss gravitational constant, AU^(3/2) per day for one solar mass, and its
// square (AU^3/day^2 per solar mass), kept as its own literal.
inline constexpr double gauss_k = 0.01720209895;
inline constexpr double gauss_k2 = 0.00029591220828559115;

}  // namespace secular
