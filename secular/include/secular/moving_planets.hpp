// Planets that move on their secular modes (planet_modes.hpp): a
// PlanetSource whose rings are sampled again whenever the time of an
// evaluation differs from that of the rings in place, so that every Euler
// step, and every stage of an adaptive step, sees the planets where they
// are at its own time. a, the masses and with them the Hill radii of the
// close-approach flag stay those of the input.
//
// Cost: np rings of Ns Kepler solutions per new time (for four planets some
// 1600 solutions, a few per cent of one evaluation of the motion).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "secular/planet_modes.hpp"
#include "secular/planet_source.hpp"
#include "secular/secular_input.hpp"

namespace secular {

class ModesPlanets final : public PlanetSource {
 public:
  // Planet p of `planets` follows modes[p] (modes.size() must be
  // planets.used()).
  ModesPlanets(const PlanetTable& planets, double central_mass, int ns, std::vector<PlanetModes> modes);
  PlanetRings rings() const override;
  // A planet the kernel cannot sample (modes that carry e to 1) stops the
  // run: text_layer::ProgramError "planet 2 on its modes at t = 100 years
  // cannot be sampled: ...".
  void place(double t, OrbitSamples& samples) override;

  // The orbit of planet p (from 0) at t years.
  SecularOrbit orbit_at(int p, double t) const;

 private:
  const PlanetTable& planets_;
  int ns_;
  std::vector<PlanetModes> modes_;
  std::array<double, max_planets> hill_{};
  bool placed_ = false;
  double placed_t_ = 0.0;
};

// The planets' orbits at t: `planets` with each orbit replaced by that of
// its modes (a and the masses kept).
PlanetTable planets_on_modes_at(const PlanetTable& planets, const std::vector<PlanetModes>& modes, double t);

}  // namespace secular
