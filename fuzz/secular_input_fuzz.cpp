// The input reader of one secular program (FUZZ_PROGRAM: 1 driftcurve,
// 2 pullslope, 3 levelgrid) on any input file: the reader the program calls.
// Properties: every error is one of the compact dialect's read
// classifications or a refusal of the program's own; an accepted input has
// the values the program can use (finite time step, a positive finite
// central mass, finite masses, a finite Kozai constant); memory stays within
// a bound of the input's size.
#include <cmath>
#include <cstdint>

#include "fuzz_support.hpp"
#include "secular/level_map.hpp"
#include "secular/secular_input.hpp"
#include "text/text_layer.hpp"

using namespace text_layer;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  suite_fuzz::write_input("input.ent", std::string_view(reinterpret_cast<const char*>(data), size));
  const std::size_t before = suite_fuzz::live_bytes();
  suite_fuzz::reset_peak();
  {
    TextLayer io(Dialect::compact);
    try {
#if FUZZ_PROGRAM == 1
      const secular::DriftcurveInput in = secular::read_driftcurve_input(io, 1, "input.ent");
      const double m0 = in.central_mass, dt = in.dt;
#elif FUZZ_PROGRAM == 2
      const secular::PullslopeInput in = secular::read_pullslope_input(io, 1, "input.ent");
      const double m0 = in.central_mass, dt = 0.0;
#else
      const secular::LevelgridInput in = secular::read_levelgrid_input(io, 1, "input.ent");
      const double m0 = 1.0, dt = 0.0;
      suite_fuzz::require(std::isfinite(in.kozai), "a Kozai constant accepted that is not finite");
#endif
      const int capacity = FUZZ_PROGRAM == 3 ? secular::level_max_planets : secular::max_planets;
      const secular::PlanetTable& planets = in.planets;
      suite_fuzz::require(std::isfinite(m0) && m0 > 0, "a central mass accepted that cannot be used");
      suite_fuzz::require(std::isfinite(dt), "a time step accepted that is not finite");
      suite_fuzz::require(planets.used() <= capacity, "more planets than the tables hold");
      for (int p = 0; p < planets.used(); ++p)
        suite_fuzz::require(std::isfinite(planets.mass[p]), "a planet mass accepted that is not finite");
    } catch (const TextError& e) {
      suite_fuzz::check_read_error(io, e);
    } catch (const ProgramError& e) {
      suite_fuzz::require(std::string_view(e.what()).size() > 0, "a refusal without a message");
    }
  }
  suite_fuzz::require(suite_fuzz::peak_bytes() - before <= (std::size_t{3} << 20) + 16 * size,
                      "memory beyond the bound of the input's size");
  return 0;
}
