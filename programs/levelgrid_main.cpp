// levelgrid: the averaged disturbing function over a grid of argument of
// perihelion (0..180 degrees) and eccentricity (0.00..0.99) at the fixed
// Kozai-type constant sqrt(1 - e^2) cos i of the input body; appended to
// levelgrid.sal with a progress line per argument of perihelion.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "secular/level_map.hpp"
#include "secular/orbit_sampling.hpp"
#include "text/program.hpp"
#include "secular/sampling_report.hpp"
#include "secular/secular_constants.hpp"
#include "secular/secular_input.hpp"
#include "program_help.hpp"
#include "progress.hpp"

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
  return text_layer::run_program("levelgrid", text_layer::Dialect::compact, [](text_layer::TextLayer& io) {
    io.open_existing(1, "levelgrid.ent");
    const BodyElements input = read_body(io, 1);
    PlanetTable planets;
    read_planets(io, 1, level_max_planets, planets);
    io.close_unit(1);
    const int np = planets.used();

    const SecularOrbit start = to_radians(input);
    const double K = kozai_constant(start.e, start.i);
    if (std::isnan(K))
      throw text_layer::ProgramError("the body's e = " + number_text(input.e) + " and i = " + number_text(input.i) +
                                " deg give no constant sqrt(1 - e^2) cos i");

    auto samples = std::make_unique<OrbitSamples>();
    sample_planets(planets.orbit.data(), np, level_first_planet_slot, ns, *samples);

    // The body of every grid point: a and N as read, e and i from the sweep,
    // P = N + w.
    SecularOrbit body = start;

    io.open_append(1, "levelgrid.sal");
    static const auto line = text_layer::FieldFormat::parse("(F5.1,F8.2,F8.3,F8.3,E17.8)");
    programs::Progress progress("levelgrid", "blocks of w", 181, programs::Console::lines);
    for (std::int32_t iw = 0; iw <= 180; ++iw) {
      const double w = static_cast<double>(iw);
      io.write_free(1, {"    "});
      io.write_free(text_layer::stdout_unit, {"  w =  ", w});
      body.P = start.N + w * deg_to_rad;
      for (std::int32_t l = 0; l < level_eccentricities; ++l) {
        body.e = static_cast<double>(l) * 0.01;
        if (!level_inclination(K, body.e, body.i)) break;
        sample_or_refuse(body, level_body_slot, ns, *samples, grid_point_context(iw, l), "the body");
        const double r_total = level_potential_without_k2(*samples, planets.mass.data(), np, ns);
        io.write_fields(1, line, {w, body.i / deg_to_rad, body.e, K, r_total});
      }
      progress.advance(iw + 1);
    }
    io.close_unit(1);
  });
}
