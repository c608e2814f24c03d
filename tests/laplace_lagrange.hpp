// Classical linear secular theory (Laplace-Lagrange) for a test particle
// under one planet, the reference of the slope and rate tests: Murray &
// Dermott, Solar System Dynamics, Section 7.7 (A, A_j; B = -A, B_j = A).
#pragma once

#include <cmath>

namespace suite_test {

inline constexpr double pi_ref = 3.14159265358979323846;
inline constexpr double k_gauss_ref = 0.01720209895;

// Laplace coefficient b_{3/2}^{(j)}(alpha) by the trapezoid rule, which
// converges geometrically for this periodic integrand.
inline double laplace_b32(int j, double alpha) {
  const int n = 4096;
  double sum = 0.0;
  for (int k = 0; k < n; ++k) {
    const double psi = 2.0 * pi_ref * k / n;
    sum += std::cos(j * psi) / std::pow(1.0 - 2.0 * alpha * std::cos(psi) + alpha * alpha, 1.5);
  }
  return 2.0 * sum / n;
}

// A and A_j, radians per day, for a body at a_body under a planet of `mass`
// solar masses at a_planet, central mass M0.
struct SecularFrequencies {
  double A, A_j;
};
inline SecularFrequencies laplace_lagrange(double a_body, double a_planet, double mass, double M0) {
  const double alpha = a_body < a_planet ? a_body / a_planet : a_planet / a_body;
  const double alpha_bar = a_body < a_planet ? alpha : 1.0;
  const double n = k_gauss_ref * std::sqrt(M0) / std::pow(a_body, 1.5);
  const double f = 0.25 * n * (mass / M0) * alpha * alpha_bar;
  return {f * laplace_b32(1, alpha), -f * laplace_b32(2, alpha)};
}

}  // namespace suite_test
