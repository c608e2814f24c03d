// The truncated remainder of an angle by the programs' 2 pi, the same bits
// as std::fmod(x, 6.283185307179586) for every x, about ten times faster
// where the quotient is below 2^25 (every angle of a scan over a history of
// ordinary length), std::fmod itself elsewhere.
//
// Why it is exact. With q the true quotient trunc(|x| / 2pi), the remainder
// |x| - q 2pi is a multiple of ulp(2pi) below 2pi, so it is a double. 2pi is
// split into a high part of 27 bits and the exact rest (26 bits): for
// q < 2^25 both products q hi and q lo are exact, and so are |x| - q hi (a
// multiple of ulp(2pi) below 2^53 of them) and the last subtraction, whose
// result is a double. The quotient is taken from |x| times a reciprocal
// rounded up: rounding is monotone and q is a double, so the estimate is q or
// q + 1, never q - 1; q + 1 gives the remainder minus 2pi, which one addition
// of 2pi (exact again) puts right. The sign of x is kept, as fmod keeps it.
// Tested bit for bit against std::fmod on many millions of arguments
// (docs/EXACTNESS.md).
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace spectral {

inline constexpr double reduction_two_pi = 6.283185307179586;  // 0x1.921fb54442d18p+2

namespace two_pi_parts {
// 2 pi with its low 26 significand bits cleared, and the exact rest.
inline constexpr double high =
    std::bit_cast<double>(std::bit_cast<std::uint64_t>(reduction_two_pi) & ~((std::uint64_t{1} << 26) - 1));
inline constexpr double low = reduction_two_pi - high;
// The smallest double not below 1 / (2 pi).
inline constexpr double inverse_up = 0x1.45f306dc9c883p-3;
// Quotients below this take the fast path.
inline constexpr double quotient_limit = 33554432.0;  // 2^25
}  // namespace two_pi_parts

// std::fmod(x, 6.283185307179586), bit for bit.
inline double two_pi_remainder(double x) {
  const double ax = std::fabs(x);
  const double z = ax * two_pi_parts::inverse_up;
  if (!(z < two_pi_parts::quotient_limit)) return std::fmod(x, reduction_two_pi);  // also NaN, inf
  const double q = static_cast<double>(static_cast<std::int64_t>(z));
  double r = (ax - q * two_pi_parts::high) - q * two_pi_parts::low;
  if (r < 0) r += reduction_two_pi;
  return std::copysign(r, x);
}

}  // namespace spectral
