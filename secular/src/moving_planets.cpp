#include "secular/moving_planets.hpp"

#include "secular/disturbing_function.hpp"
#include "secular/hill_radius.hpp"
#include "secular/sample_in_threads.hpp"
#include "secular/sampling_report.hpp"

namespace secular {

ModesPlanets::ModesPlanets(const PlanetTable& planets, double central_mass, int ns,
                           std::vector<PlanetModes> modes)
    : planets_(planets), ns_(ns), modes_(std::move(modes)) {
  modes_.resize(planets.used());
  for (int p = 0; p < planets.used(); ++p)
    hill_[p] = hill_radius(planets.orbit[p].a, planets.mass[p], central_mass);
}

PlanetRings ModesPlanets::rings() const { return {planets_.mass.data(), planets_.used(), ns_, hill_.data()}; }

SecularOrbit ModesPlanets::orbit_at(int p, double t) const {
  return orbit_on_modes(modes_[p], planets_.orbit[p].a, t);
}

void ModesPlanets::place(double t, OrbitSamples& samples) {
  if (placed_ && t == placed_t_) return;
  placed_ = false;  // until every ring is in place
  const int np = planets_.used();
  std::array<SecularOrbit, max_planets> orbits;
  for (int p = 0; p < np; ++p) orbits[p] = orbit_at(p, t);
  // The rings split over threads (the same samples as one by one); a refusal
  // is met again planet by planet, in order, for its message.
  if (!sample_orbits_in_threads(orbits.data(), np, first_planet_slot, ns_, samples, default_sum_threads()))
    for (int p = 0; p < np; ++p)
      sample_or_refuse(orbits[p], first_planet_slot + p, ns_, samples, "",
                       "planet " + number_text(static_cast<long>(p + 1)) +
                           " on its modes at t = " + number_text(t) + " years");
  placed_ = true;
  placed_t_ = t;
}

PlanetTable planets_on_modes_at(const PlanetTable& planets, const std::vector<PlanetModes>& modes, double t) {
  PlanetTable out = planets;
  for (int p = 0; p < planets.used() && p < static_cast<int>(modes.size()); ++p)
    out.orbit[p] = orbit_on_modes(modes[p], planets.orbit[p].a, t);
  return out;
}

}  // namespace secular
