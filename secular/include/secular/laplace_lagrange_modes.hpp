// The planets' own secular modes by the classical first-order secular
// theory (Laplace-Lagrange; Murray & Dermott, Solar System Dynamics, 1999,
// Sections 7.2-7.4): the matrices A and B of eqs. 7.9-7.12 from Laplace
// coefficients, their eigenfrequencies g_i and s_i, and the eigenvectors
// scaled to the planets' elements at t = 0 (eqs. 7.39-7.40 and 7.47). Only
// terms of first order in the masses and second order in e and i: the
// near-commensurability of Jupiter and Saturn (the great inequality), which
// moves g5 and g6 by some 10 %, is missing.
//
// Cost: O(np^2) Laplace coefficients of 4096 points each and a Jacobi
// eigen-solution of two np x np symmetric matrices.
#pragma once

#include <vector>

#include "secular/planet_modes.hpp"
#include "secular/secular_orbit.hpp"

namespace secular {

// The Laplace coefficient b_s^(j)(alpha) = (1/pi) int_0^2pi cos(j psi) /
// (1 - 2 alpha cos psi + alpha^2)^s dpsi (Murray & Dermott eq. 6.67), by the
// trapezoid rule on 4096 points (geometric convergence for alpha < 1).
double laplace_coefficient(double s, int j, double alpha);

struct LaplaceLagrangeModes {
  // The eigenfrequencies, radians per year; mode i is the one whose
  // eigenvector weighs most on planet i (g_i, s_i in the usual naming).
  std::vector<double> g, s;
  // Per planet in input order: one z term per g mode and one zeta term per s
  // mode (zeta = i exp(i N), i in radians), in mode order, the amplitudes
  // and phases those of the planets' orbits at t = 0.
  std::vector<PlanetModes> planets;
};

// From the planets (a in AU, e, i, N, P in radians), their masses and the
// central mass (solar masses). Every mass must be positive (the eigen-
// solution weighs the planets by their angular momenta); throws
// std::invalid_argument otherwise.
LaplaceLagrangeModes laplace_lagrange_modes(const SecularOrbit* planets, const double* mass, int np,
                                            double central_mass);

}  // namespace secular
