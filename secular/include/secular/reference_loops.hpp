// The plain reference loops of the secular kernels, kept on purpose: each is
// the formula exactly as written, one term at a time in the fixed order (see
// EXACTNESS), and the fast forms must give the same doubles. Only the
// bit-identity tests and the benchmarks' ratios use them; no program does.
#pragma once

#include "secular/inverse_distance_sum.hpp"
#include "secular/orbit_samples.hpp"

namespace secular {

// add_inverse_distances and add_inverse_distances_watched as the plain loop
// j, c, p, l.
void add_inverse_distances_plain(const RingPairs& rings, CopyPlanetTable& sums);
CloseApproach add_inverse_distances_watched_plain(const RingPairs& rings, const double* hill_radius,
                                                  CopyPlanetTable& sums);

// level_potential_without_k2 from the plain loop.
double level_potential_without_k2_plain(const OrbitSamples& samples, const double* mass, int np, int ns);

}  // namespace secular
