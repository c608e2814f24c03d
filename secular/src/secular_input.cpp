#include "secular/secular_input.hpp"

#include <charconv>
#include <string>

#include "secular/sampling_report.hpp"
#include "secular/secular_constants.hpp"
#include "text/text_error.hpp"

namespace secular {

double read_central_mass(text_layer::TextLayer& io, int unit) {
  io.read_text_line(unit);
  double m0 = 0.0;
  io.read_free(unit, {m0});
  return m0;
}

BodyElements read_body(text_layer::TextLayer& io, int unit) {
  io.read_text_line(unit);
  BodyElements b;
  io.read_free(unit, {b.a, b.e, b.i, b.N, b.P});
  return b;
}

void read_planets(text_layer::TextLayer& io, int unit, int capacity, PlanetTable& planets) {
  io.read_text_line(unit);
  io.read_free(unit, {planets.count});
  if (planets.count > capacity)
    throw text_layer::ProgramError("too many planets: " + number_text(static_cast<long>(planets.count)) +
                              " in the input, the orbit tables hold at most " + number_text(static_cast<long>(capacity)));
  io.read_text_line(unit);
  for (int p = 0; p < planets.used(); ++p) {
    double a = 0.0, e = 0.0, i = 0.0, N = 0.0, P = 0.0, m = 0.0;
    io.read_free(unit, {a, e, i, N, P, m});
    planets.orbit[p] = SecularOrbit{a, e, i * deg_to_rad, N * deg_to_rad, P * deg_to_rad};
    planets.mass[p] = m;
  }
}

void read_steps(text_layer::TextLayer& io, int unit, double& dt, std::int32_t& nsteps) {
  io.read_text_line(unit);
  io.read_free(unit, {dt, nsteps});
}

SecularOrbit to_radians(const BodyElements& b) {
  return SecularOrbit{b.a, b.e, b.i * deg_to_rad, b.N * deg_to_rad, b.P * deg_to_rad};
}

}  // namespace secular
