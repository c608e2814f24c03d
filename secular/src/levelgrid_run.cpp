#include "secular/levelgrid_run.hpp"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "secular/coincidence.hpp"
#include "secular/level_map.hpp"
#include "secular/level_sweep.hpp"
#include "secular/orbit_sampling.hpp"
#include "secular/sampling_report.hpp"
#include "secular/secular_constants.hpp"
#include "secular/secular_input.hpp"

namespace secular {

namespace {

constexpr int ns = level_samples_per_orbit;
constexpr long blocks = level_last_perihelion_argument + 1;

// "grid point w = 35 deg, e = 0.07: ", placing a refusal on the grid.
std::string grid_point_context(std::int32_t w, std::int32_t l) {
  std::string e = number_text(static_cast<long>(l));
  if (e.size() < 2) e.insert(0, "0");
  return "grid point w = " + number_text(static_cast<long>(w)) + " deg, e = 0." + e + ": ";
}

// A point the parallel sweep could not give: its ring sampled again here, in
// order, to meet the refusal of the kernel or to name the planet that a body
// sample lies on. Returns only if neither happens.
void refuse_point(const LevelPoint& point, int np, OrbitSamples& samples) {
  const std::string context = grid_point_context(point.w, point.l);
  sample_or_refuse(point.body, level_body_slot, ns, samples, context, "the body");
  if (!point.refused)
    refuse_non_finite_total(point.r_total, np, samples, level_body_slot, level_first_planet_slot, ns, context);
}

}  // namespace

void run_levelgrid(text_layer::TextLayer& io, RunProgress& progress) {
  const LevelgridInput input = read_levelgrid_input(io, 1, "levelgrid.ent");
  const PlanetTable& planets = input.planets;
  const int np = planets.used();
  const SecularOrbit start = to_radians(input.body);
  const double K = input.kozai;

  auto samples = std::make_unique<OrbitSamples>();
  sample_planets(planets.orbit.data(), np, level_first_planet_slot, ns, *samples);

  io.open_append(1, "levelgrid.sal");
  static const auto line = text_layer::FieldFormat::parse("(F5.1,F8.2,F8.3,F8.3,E17.8)");
  progress.start(blocks);
  // Grid points are computed in parallel and written here in order.
  sweep_level_grid(*samples, planets.mass.data(), np, start, K, default_sum_threads(), [&](const LevelPoint& point) {
    const double w = static_cast<double>(point.w);
    if (point.l <= 0) {
      if (point.w > 0) progress.advance(point.w);
      io.write_free(1, {"    "});
      io.write_free(text_layer::stdout_unit, {"  w =  ", w});
    }
    if (point.l < 0) return;
    if (point.refused || !std::isfinite(point.r_total)) refuse_point(point, np, *samples);
    io.write_fields(1, line, {w, point.body.i / deg_to_rad, point.body.e, K, point.r_total});
  });
  progress.advance(blocks);
  io.close_unit(1);
}

}  // namespace secular
