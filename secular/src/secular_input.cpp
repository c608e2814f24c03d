#include "secular/secular_input.hpp"

#include <charconv>
#include <string>

#include <cmath>

#include "secular/level_map.hpp"
#include "secular/sampling_report.hpp"
#include "secular/secular_constants.hpp"
#include "text/text_error.hpp"

namespace secular {

namespace {

// A value read that the computation cannot use is refused at once, naming
// the field and the value as read ("inf" for a number beyond the range of a
// double, such as 1e400).
[[noreturn]] void refuse_value(std::string_view field, double value, std::string_view unit_words,
                               std::string_view why) {
  std::string text(field);
  text += " = " + number_text(value);
  if (!unit_words.empty()) text += " " + std::string(unit_words);
  text += " cannot be used: ";
  text += why;
  throw text_layer::ProgramError(text);
}

constexpr std::string_view not_finite = "it is not a finite number";

}  // namespace

double read_central_mass(text_layer::TextLayer& io, int unit) {
  io.read_text_line(unit);
  double m0 = 0.0;
  io.read_free(unit, {m0});
  // The rates divide by sqrt(M0 a): only a positive finite mass gives them.
  if (!(std::isfinite(m0) && m0 > 0.0))
    refuse_value("the central mass M0", m0, "solar masses", "it must be a positive finite number");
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
                                   " in the input, the orbit tables hold at most " +
                                   number_text(static_cast<long>(capacity)));
  io.read_text_line(unit);
  for (int p = 0; p < planets.used(); ++p) {
    double a = 0.0, e = 0.0, i = 0.0, N = 0.0, P = 0.0, m = 0.0;
    io.read_free(unit, {a, e, i, N, P, m});
    if (!std::isfinite(m))
      refuse_value("planet " + number_text(static_cast<long>(p + 1)) + ": the mass m", m, "solar masses",
                   not_finite);
    planets.orbit[p] = SecularOrbit{a, e, i * deg_to_rad, N * deg_to_rad, P * deg_to_rad};
    planets.mass[p] = m;
  }
}

void read_steps(text_layer::TextLayer& io, int unit, double& dt, std::int32_t& nsteps) {
  io.read_text_line(unit);
  io.read_free(unit, {dt, nsteps});
  if (!std::isfinite(dt)) refuse_value("the time step dt", dt, "years", not_finite);
}

double kozai_constant_of(const BodyElements& body) {
  if (!std::isfinite(body.e)) refuse_value("the body's eccentricity e", body.e, "", not_finite);
  if (!std::isfinite(body.i)) refuse_value("the body's inclination i", body.i, "deg", not_finite);
  const double K = kozai_constant(body.e, body.i * deg_to_rad);
  if (std::isnan(K))
    throw text_layer::ProgramError("the body's e = " + number_text(body.e) + " and i = " +
                                   number_text(body.i) + " deg give no constant sqrt(1 - e^2) cos i");
  return K;
}

SecularOrbit to_radians(const BodyElements& b) {
  return SecularOrbit{b.a, b.e, b.i * deg_to_rad, b.N * deg_to_rad, b.P * deg_to_rad};
}

DriftcurveInput read_driftcurve_input(text_layer::TextLayer& io, int unit, std::string_view file) {
  io.open_existing(unit, file);
  DriftcurveInput in;
  in.central_mass = read_central_mass(io, unit);
  in.body = read_body(io, unit);
  read_planets(io, unit, max_planets, in.planets);
  read_steps(io, unit, in.dt, in.nsteps);
  io.close_unit(unit);
  return in;
}

PullslopeInput read_pullslope_input(text_layer::TextLayer& io, int unit, std::string_view file) {
  io.open_existing(unit, file);
  PullslopeInput in;
  in.central_mass = read_central_mass(io, unit);
  in.body = read_body(io, unit);
  read_planets(io, unit, max_planets, in.planets);
  io.close_unit(unit);
  return in;
}

LevelgridInput read_levelgrid_input(text_layer::TextLayer& io, int unit, std::string_view file) {
  io.open_existing(unit, file);
  LevelgridInput in;
  in.body = read_body(io, unit);
  read_planets(io, unit, level_max_planets, in.planets);
  io.close_unit(unit);
  in.kozai = kozai_constant_of(in.body);
  return in;
}

}  // namespace secular
