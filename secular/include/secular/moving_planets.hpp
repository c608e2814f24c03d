// The source of the planets' orbits in a secular run: the input's fixed
// orbits, or the orbits that their secular modes give at each time (a and
// the masses stay those of the input). The evolution tool asks for the
// planets' rings at the time of every evaluation; fixed planets are sampled
// once, moving ones again whenever the time has changed.
#pragma once

#include <string>
#include <vector>

#include "secular/orbit_samples.hpp"
#include "secular/planet_modes.hpp"
#include "secular/secular_orbit.hpp"

namespace secular {

class PlanetSource {
 public:
  // Fixed planets: `orbits[0..np-1]` for the whole run.
  PlanetSource(const SecularOrbit* orbits, int np);
  // Planets on their modes: planet p follows modes[p] with the semimajor
  // axis of orbits[p] (modes.size() must be np).
  PlanetSource(const SecularOrbit* orbits, int np, std::vector<PlanetModes> modes);

  bool moving() const { return !modes_.empty(); }
  int count() const { return static_cast<int>(fixed_.size()); }

  // The orbit of planet p at t years.
  SecularOrbit orbit_at(int p, double t) const;

  // The planets' rings at t in slots first_slot.. (ns samples each). Fixed
  // planets are sampled at the first call only, moving ones whenever t
  // differs from the time of the rings in place. A ring the kernel refuses
  // stops the run (text_layer::ProgramError "planet 2 on its modes at t = 100
  // years cannot be sampled: ...").
  void sample_at(double t, int first_slot, int ns, OrbitSamples& samples);

 private:
  std::vector<SecularOrbit> fixed_;
  std::vector<PlanetModes> modes_;
  bool sampled_ = false;
  double sampled_t_ = 0.0;
};

}  // namespace secular
