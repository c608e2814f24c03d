// The whole grid of the level map, grid points computed in parallel and
// handed to the caller one by one in the written order: argument of
// perihelion w = 0..180 degrees outermost, then eccentricity e = 0.00, 0.01,
// ... up to where the sweep over e ends.
#pragma once

#include <cstdint>
#include <functional>

#include "secular/orbit_samples.hpp"
#include "secular/secular_orbit.hpp"

namespace secular {

inline constexpr std::int32_t level_last_perihelion_argument = 180;  // degrees

struct LevelPoint {
  std::int32_t w;     // argument of perihelion, whole degrees
  std::int32_t l;     // eccentricity index: e = l * 0.01; -1 for a block without grid lines
  SecularOrbit body;  // the grid orbit: a and N as read, e, i and P = N + w
  double r_total;     // sum over the planets of m_p <1/distance>, without k^2
  bool refused;       // the sampling kernel refused the grid orbit; r_total unset
};

// Eccentricities per block: the number of l = 0, 1, ... before the first
// whose inclination does not exist (the same for every w).
int level_points_per_block(double kozai);

// Visits every grid point in order (a block without grid points, where even
// e = 0 has no inclination, once with l = -1). `samples` holds the planets' rings
// (slots from level_first_planet_slot); each thread samples its grid orbits
// into its own copy of the table. `visit` runs for one point at a time, in
// the written order, while later points are being computed; a point refused
// by the sampling kernel is handed over with `refused` set. Whatever `visit`
// throws stops the sweep and is thrown again from here. With one thread no
// parallel region is entered.
void sweep_level_grid(const OrbitSamples& samples, const double* mass, int np, const SecularOrbit& start,
                      double kozai, int threads, const std::function<void(const LevelPoint&)>& visit);

}  // namespace secular
