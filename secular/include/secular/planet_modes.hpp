// Planets that move on their secular modes: each planet's eccentricity
// vector z = e exp(i varpi) and inclination vector zeta = i exp(i Omega) as
// sums of uniformly rotating terms (a Laplace-Lagrange-type solution, or the
// terms a frequency analysis of an integration of the planets finds), so
// that e, varpi, i and Omega follow them in time while a stays fixed.
//
// Time origin: a term's phase is its angle at t = 0, the time of the first
// line of the evolution tool (the epoch of the body's input elements).
//
// Cost: one complex exponential per term and time; a planet is re-sampled
// (400 Kepler solutions) whenever its orbit is needed at a new time.
#pragma once

#include <string>
#include <vector>

#include "secular/secular_orbit.hpp"

namespace secular {

// One term A exp(i (f t + phase)): f in radians per year, the phase in
// radians, A dimensionless for z and in radians for zeta.
struct ModeTerm {
  double frequency = 0.0;
  double amplitude = 0.0;
  double phase = 0.0;
};

// The terms of one planet, summed in their order.
struct PlanetModes {
  std::vector<ModeTerm> z, zeta;
};

// The orbit at t years of a planet with semimajor axis a: e and P from z,
// i and N from zeta. A signal of one term gives its amplitude and its angle
// f t + phase directly (so a term of zero frequency gives exactly the orbit
// whose elements it holds); more terms are summed in order and e = |z|,
// P = arg z (N and i likewise). A signal of no terms gives zero (e = 0,
// P = 0).
SecularOrbit orbit_on_modes(const PlanetModes& modes, double a, double t);

// "/yr and degrees of properfreq's term tables to the units of ModeTerm.
double arcsec_per_year_to_radians(double arcsec_per_year);
double radians_to_arcsec_per_year(double radians_per_year);

}  // namespace secular
