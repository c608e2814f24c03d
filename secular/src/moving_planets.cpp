#include "secular/moving_planets.hpp"

#include "secular/sampling_report.hpp"

namespace secular {

PlanetSource::PlanetSource(const SecularOrbit* orbits, int np) : fixed_(orbits, orbits + (np > 0 ? np : 0)) {}

PlanetSource::PlanetSource(const SecularOrbit* orbits, int np, std::vector<PlanetModes> modes)
    : fixed_(orbits, orbits + (np > 0 ? np : 0)), modes_(std::move(modes)) {
  modes_.resize(fixed_.size());
}

SecularOrbit PlanetSource::orbit_at(int p, double t) const {
  return moving() ? orbit_on_modes(modes_[p], fixed_[p].a, t) : fixed_[p];
}

void PlanetSource::sample_at(double t, int first_slot, int ns, OrbitSamples& samples) {
  if (sampled_ && (!moving() || t == sampled_t_)) return;
  if (!moving()) {
    sample_planets(fixed_.data(), count(), first_slot, ns, samples);
  } else {
    const std::string context;
    for (int p = 0; p < count(); ++p)
      sample_or_refuse(orbit_at(p, t), first_slot + p, ns, samples, context,
                       "planet " + number_text(static_cast<long>(p + 1)) + " on its modes at t = " +
                           number_text(t) + " years");
  }
  sampled_ = true;
  sampled_t_ = t;
}

}  // namespace secular
