// levelgrid: the averaged disturbing function over a grid of argument of
// perihelion (0..180 degrees) and eccentricity (0.00..0.99) at the fixed
// Kozai-type constant sqrt(1 - e^2) cos i of the input body; appended to
// levelgrid.sal with a progress line per argument of perihelion.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "program_help.hpp"
#include "progress.hpp"
#include "secular/coincidence.hpp"
#include "secular/inverse_distance_sum.hpp"
#include "secular/level_map.hpp"
#include "secular/level_sweep.hpp"
#include "secular/orbit_sampling.hpp"
#include "secular/sampling_report.hpp"
#include "secular/secular_constants.hpp"
#include "secular/secular_input.hpp"
#include "text/program.hpp"
#include "thread_runtime.hpp"

namespace {

using namespace secular;

constexpr int ns = level_samples_per_orbit;

// "grid point w = 35 deg, e = 0.07: ", placing a refusal on the grid.
std::string grid_point_context(std::int32_t w, std::int32_t l) {
  std::string e = number_text(static_cast<long>(l));
  if (e.size() < 2) e.insert(0, "0");
  return "grid point w = " + number_text(static_cast<long>(w)) + " deg, e = 0." + e + ": ";
}

}  // namespace

int main(int argc, char** argv) {
  const auto command_line = programs::parse_command_line(programs::levelgrid_help(), argc, argv);
  if (command_line.exit_status) return *command_line.exit_status;
  if (const auto team = programs::size_thread_runtime("levelgrid"); team.exit_status) return *team.exit_status;
  return text_layer::run_program("levelgrid", text_layer::Dialect::compact, [](text_layer::TextLayer& io) {
    io.open_existing(1, "levelgrid.ent");
    const BodyElements input = read_body(io, 1);
    PlanetTable planets;
    read_planets(io, 1, level_max_planets, planets);
    io.close_unit(1);
    const int np = planets.used();

    const SecularOrbit start = to_radians(input);
    const double K = kozai_constant_of(input);

    auto samples = std::make_unique<OrbitSamples>();
    sample_planets(planets.orbit.data(), np, level_first_planet_slot, ns, *samples);

    io.open_append(1, "levelgrid.sal");
    static const auto line = text_layer::FieldFormat::parse("(F5.1,F8.2,F8.3,F8.3,E17.8)");
    programs::Progress progress("levelgrid", "blocks of w", 181, programs::Console::lines);
    // Grid points are computed in parallel and written here in order.
    sweep_level_grid(
        *samples, planets.mass.data(), np, start, K, default_sum_threads(), [&](const LevelPoint& point) {
          const double w = static_cast<double>(point.w);
          if (point.l <= 0) {
            if (point.w > 0) progress.advance(point.w);
            io.write_free(1, {"    "});
            io.write_free(text_layer::stdout_unit, {"  w =  ", w});
          }
          if (point.l < 0) return;
          if (point.refused)  // meets the refusal again, to report it
            sample_or_refuse(point.body, level_body_slot, ns, *samples, grid_point_context(point.w, point.l),
                             "the body");
          if (!std::isfinite(point.r_total)) {
            // Sampled again here, to name the planet that a body sample lies on.
            const std::string context = grid_point_context(point.w, point.l);
            sample_or_refuse(point.body, level_body_slot, ns, *samples, context, "the body");
            refuse_non_finite_total(point.r_total, np, *samples, level_body_slot, level_first_planet_slot, ns,
                                    context);
          }
          io.write_fields(1, line, {w, point.body.i / deg_to_rad, point.body.e, K, point.r_total});
        });
    progress.advance(181);
    io.close_unit(1);
  });
}
