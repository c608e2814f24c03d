#include "secular/planet_modes.hpp"

#include <cmath>

#include "secular/secular_constants.hpp"

namespace secular {

namespace {

struct Polar {
  double modulus, angle;
};

Polar sum_terms(const std::vector<ModeTerm>& terms, double t) {
  if (terms.empty()) return {0.0, 0.0};
  if (terms.size() == 1) return {terms[0].amplitude, terms[0].frequency * t + terms[0].phase};
  double re = 0.0, im = 0.0;
  for (const ModeTerm& term : terms) {
    const double angle = term.frequency * t + term.phase;
    re += term.amplitude * std::cos(angle);
    im += term.amplitude * std::sin(angle);
  }
  return {std::hypot(re, im), std::atan2(im, re)};
}

}  // namespace

SecularOrbit orbit_on_modes(const PlanetModes& modes, double a, double t) {
  const Polar z = sum_terms(modes.z, t);
  const Polar zeta = sum_terms(modes.zeta, t);
  return SecularOrbit{a, z.modulus, zeta.modulus, zeta.angle, z.angle};
}

double arcsec_per_year_to_radians(double arcsec_per_year) { return arcsec_per_year / 3600.0 * deg_to_rad; }

double radians_to_arcsec_per_year(double radians_per_year) { return radians_per_year / deg_to_rad * 3600.0; }

}  // namespace secular
