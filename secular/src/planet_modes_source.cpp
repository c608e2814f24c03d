#include "secular/planet_modes_source.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "secular/laplace_lagrange_modes.hpp"
#include "secular/moving_planets.hpp"
#include "secular/planet_modes_table.hpp"
#include "secular/sampling_report.hpp"
#include "text/text_error.hpp"

namespace secular {

std::vector<PlanetModes> planet_modes_for(const AccuracyOptions& options, const PlanetTable& planets,
                                          double central_mass) {
  const int np = planets.used();
  if (options.planet_modes == "laplace-lagrange") {
    try {
      return laplace_lagrange_modes(planets.orbit.data(), planets.mass.data(), np, central_mass).planets;
    } catch (const std::invalid_argument& e) {
      throw text_layer::ProgramError(std::string("--planet-modes laplace-lagrange: ") + e.what());
    }
  }
  const std::string& path = options.planet_modes;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw text_layer::ProgramError("cannot read the planets' term table " + path);
  std::ostringstream text;
  text << in.rdbuf();
  try {
    const std::vector<ObjectModes> table = parse_planet_modes_table(text.str());
    std::vector<long> objects = options.planet_objects;
    if (objects.empty()) {
      if (static_cast<int>(table.size()) < np)
        throw std::invalid_argument("it holds " + std::to_string(table.size()) + " objects for " +
                                    std::to_string(np) + " planets");
      for (int p = 0; p < np; ++p) objects.push_back(table[p].object);
    } else if (static_cast<int>(objects.size()) != np) {
      throw std::invalid_argument("--planet-objects names " + std::to_string(objects.size()) +
                                  " objects for " + std::to_string(np) + " planets");
    }
    return select_objects(table, objects);
  } catch (const std::invalid_argument& e) {
    throw text_layer::ProgramError("planets' term table " + path + ", " + e.what());
  }
}

std::unique_ptr<PlanetSource> make_planet_source(const AccuracyOptions& options, const PlanetTable& planets,
                                                 double central_mass, int ns) {
  if (options.planet_modes.empty()) return std::make_unique<FixedPlanets>(planets, central_mass, ns);
  return std::make_unique<ModesPlanets>(planets, central_mass, ns,
                                        planet_modes_for(options, planets, central_mass));
}

}  // namespace secular
