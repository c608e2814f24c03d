// The Wisdom-Holman map in democratic heliocentric coordinates (Duncan,
// Levison & Lee 1998, AJ 116, 2067): heliocentric positions, barycentric
// velocities; the Hamiltonian split into the Kepler motion about the central
// mass, the planets' mutual interaction and the central body's "jump"
// |sum p|^2 / 2 m0. One step: interaction kick dt/2, jump dt/2, Kepler drift
// dt, jump dt/2, kick dt/2 (second order, symplectic). Test particles feel the
// planets and the central mass, and move nothing. Cost per step: N Kepler
// drifts and O(N_planets (N_planets + N_particles)) distances.
#pragma once

#include <vector>

#include "kepler_drift.hpp"
#include "orbital_elements.hpp"

namespace nbody {

struct WhSystem {
  double gm0 = 0;              // G m0 of the central body, AU^3/yr^2
  std::vector<double> gm;      // G m of each planet
  std::vector<Vec3> r, v;      // planets: heliocentric position, barycentric velocity
  std::vector<Vec3> pr, pv;    // test particles: the same
  double time = 0;             // years
};

// Builds the system from heliocentric states (planets then particles).
WhSystem make_system(double gm0, const std::vector<double>& gm, const std::vector<State>& planets,
                     const std::vector<State>& particles);

// Advances by `steps` steps of dt years. Returns false if a Kepler drift
// failed (an orbit became unbound).
bool advance(WhSystem& s, double dt, long steps);

// Heliocentric states of planet j and particle j.
State planet_state(const WhSystem& s, std::size_t j);
State particle_state(const WhSystem& s, std::size_t j);

// The total energy of the planets and the central body (barycentric), in
// solar masses AU^2/yr^2 times G.
double energy(const WhSystem& s);

}  // namespace nbody
