// Reading the input files of the three secular tools: header lines read whole
// and ignored, each number line one free-form record.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "secular/inverse_distance_sum.hpp"
#include "secular/secular_orbit.hpp"
#include "text/text_layer.hpp"

namespace secular {

// The body as read: a (AU), e, and i, N, P in degrees.
struct BodyElements {
  double a = 0.0, e = 0.0, i = 0.0, N = 0.0, P = 0.0;
};

// Planets in input order, angles converted to radians, masses in solar masses.
struct PlanetTable {
  std::int32_t count = 0;  // as read; no record is read when it is 0 or less
  std::array<SecularOrbit, max_planets> orbit{};
  std::array<double, max_planets> mass{};

  int used() const { return count > 0 ? count : 0; }
};

// Values that the computation cannot use are refused (text_layer::ProgramError
// naming the field and the value) as soon as they are read.

// A header line, then the central mass in solar masses (positive, finite).
double read_central_mass(text_layer::TextLayer& io, int unit);

// A header line, then a e i N P.
BodyElements read_body(text_layer::TextLayer& io, int unit);

// A header line, then the planet count; a count above `capacity` is refused
// (text_layer::ProgramError) before any planet record is read. Then a header line
// and one record a e i N P m per planet (the mass finite).
void read_planets(text_layer::TextLayer& io, int unit, int capacity, PlanetTable& planets);

// A header line, then the time step in years (finite) and the number of steps.
void read_steps(text_layer::TextLayer& io, int unit, double& dt, std::int32_t& nsteps);

// The Kozai-type constant sqrt(1 - e^2) cos i of the body as read; a
// non-finite e or i, or an e that gives no constant, is refused.
double kozai_constant_of(const BodyElements& body);

// The body's orbit with its angles converted to radians.
SecularOrbit to_radians(const BodyElements& body);

// One reader per program: opens `file` on `unit`, reads the records in the
// program's order, closes the file and refuses what the run cannot use. The
// programs and their fuzz targets call these, so both read alike.

// driftcurve.ent: central mass, body, planets, then dt and the step count.
struct DriftcurveInput {
  double central_mass = 0.0;
  BodyElements body;
  PlanetTable planets;
  double dt = 0.0;
  std::int32_t nsteps = 0;
};
DriftcurveInput read_driftcurve_input(text_layer::TextLayer& io, int unit, std::string_view file);

// pullslope.ent: central mass, body, planets.
struct PullslopeInput {
  double central_mass = 0.0;
  BodyElements body;
  PlanetTable planets;
};
PullslopeInput read_pullslope_input(text_layer::TextLayer& io, int unit, std::string_view file);

// levelgrid.ent: body and at most level_max_planets planets; after the file
// is closed, the body's Kozai-type constant (refused when it does not exist).
struct LevelgridInput {
  BodyElements body;
  PlanetTable planets;
  double kozai = 0.0;
};
LevelgridInput read_levelgrid_input(text_layer::TextLayer& io, int unit, std::string_view file);

}  // namespace secular
