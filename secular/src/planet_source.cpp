#include "secular/planet_source.hpp"

#include "secular/disturbing_function.hpp"
#include "secular/hill_radius.hpp"
#include "secular/sampling_report.hpp"

namespace secular {

FixedPlanets::FixedPlanets(const PlanetTable& planets, double central_mass, int ns)
    : planets_(planets), ns_(ns) {
  for (int p = 0; p < planets.used(); ++p)
    hill_[p] = hill_radius(planets.orbit[p].a, planets.mass[p], central_mass);
}

PlanetRings FixedPlanets::rings() const { return {planets_.mass.data(), planets_.used(), ns_, hill_.data()}; }

void FixedPlanets::place(double, OrbitSamples& samples) {
  if (placed_) return;
  sample_planets(planets_.orbit.data(), planets_.used(), first_planet_slot, ns_, samples);
  placed_ = true;
}

}  // namespace secular
