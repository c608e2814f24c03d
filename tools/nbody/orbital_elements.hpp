// Osculating Keplerian elements and heliocentric states (Murray & Dermott,
// Solar System Dynamics, sections 2.8 and 2.9). Angles in degrees, lengths in
// AU, time in years, mu = G (M + m) in AU^3/yr^2.
#pragma once

#include "kepler_drift.hpp"

namespace nbody {

struct Elements {
  double a = 0, e = 0, i = 0, node = 0, argper = 0, mean_anomaly = 0;
};

struct State {
  Vec3 r, v;
};

// Position and velocity of an elliptic orbit (M & D eqs. 2.41-2.43, 2.122).
State state_from_elements(const Elements& el, double mu);

// Elements of a bound state; angles reduced to [0, 360) (M & D 2.8).
Elements elements_from_state(const State& s, double mu);

}  // namespace nbody
