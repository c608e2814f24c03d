// The double sum at the heart of the averaged disturbing function: for each
// body copy and planet, the sum over body samples j of the sum over planet
// samples l of 1/|r_j - r_l|. Raw sums only; the tools normalise them.
#pragma once

#include <array>

#include "secular/orbit_samples.hpp"

namespace secular {

inline constexpr int max_body_copies = 5;
inline constexpr int max_planets = 15;

// sums[c][p]: copy c (0-based), planet p (0-based), in units of 1/AU.
using PairSumTable = std::array<std::array<double, max_planets>, max_body_copies>;

// Which rings meet: `copies` body slots from `first_body_slot` on, `planets`
// planet slots from `first_planet_slot` on, each ring with `ns` samples.
// Body samples j_begin..j_end-1 (1-based) are taken, so that the work can be
// split over body samples; a whole evaluation is 1..ns+1.
struct RingPairs {
  const OrbitSamples* samples;
  int first_body_slot;
  int copies;
  int first_planet_slot;
  int planets;
  int ns;
  int j_begin;
  int j_end;
};

// The close-approach watch: the planet (1-based) of the last pair, in the
// order body sample, copy, planet, planet sample, that came strictly inside
// its planet's Hill radius; 0 when none did. `key` orders the (j, c, p)
// triples so that partial results combine by taking the larger key.
struct CloseApproach {
  long key = -1;
  int planet = 0;
};

// Adds, for every (j, c, p) in the loop order j, c, p, the sequential ns-term
// sum over l (a local accumulator, l = 1..ns in order) to sums[c][p].
// The fast form works on pairs of body samples at once, each with its own
// accumulator, and gives the same doubles as the plain form.
void add_inverse_distances(const RingPairs& rings, PairSumTable& sums);
void add_inverse_distances_plain(const RingPairs& rings, PairSumTable& sums);

// The same with the watch: hill_radius[p] is the radius of planet p (0-based).
CloseApproach add_inverse_distances_watched(const RingPairs& rings, const double* hill_radius,
                                            PairSumTable& sums);
CloseApproach add_inverse_distances_watched_plain(const RingPairs& rings, const double* hill_radius,
                                                  PairSumTable& sums);

}  // namespace secular
