// Where driftcurve's planets are: their rings in the planet slots of the
// sample table at a time t. Every evaluation of the motion (an Euler step, a
// stage of an adaptive step) asks the source for the rings of its own time
// before it sums, so that planets that move can be put in place without
// touching the steppers. Fixed planets are sampled once, before the output
// file is opened, and never move.
#pragma once

#include <array>

#include "secular/inverse_distance_sum.hpp"
#include "secular/nonsingular_elements.hpp"
#include "secular/orbit_samples.hpp"
#include "secular/secular_input.hpp"

namespace secular {

class PlanetSource {
 public:
  virtual ~PlanetSource() = default;
  // Masses, Hill radii, the planet count and the samples per ring; the same
  // for the whole run.
  virtual PlanetRings rings() const = 0;
  // Puts the planets' rings for time t (years) into their slots of
  // `samples` (from first_planet_slot on); a planet the kernel cannot
  // sample stops the run (text_layer::ProgramError naming it).
  virtual void place(double t, OrbitSamples& samples) = 0;
};

// Planets on fixed orbits: the orbits as read, sampled on the first call of
// place and left in their slots afterwards.
class FixedPlanets final : public PlanetSource {
 public:
  FixedPlanets(const PlanetTable& planets, double central_mass, int ns);
  PlanetRings rings() const override;
  void place(double t, OrbitSamples& samples) override;

 private:
  const PlanetTable& planets_;
  int ns_;
  std::array<double, max_planets> hill_{};
  bool placed_ = false;
};

}  // namespace secular
