// The double sum at the heart of the averaged disturbing function: for each
// body copy and planet, the sum over body samples j of the sum over planet
// samples l of 1/|r_j - r_l|. Raw sums only; the callers normalise them.
//
// Cost: copies x planets x ns x (j_end - j_begin) inverse distances, each a
// square root and a division (5 x np x ns^2 for one whole evaluation: 6.4
// million for 8 planets and 400 samples); groups of 4 (SSE2), 8 (AVX2) or
// 16 (AVX-512) body samples in vector lanes and body samples over threads,
// bit-equal to the plain reference loop (secular/reference_loops.hpp).
#pragma once

#include <array>
#include <functional>

#include "secular/orbit_samples.hpp"
#include "secular/step_team.hpp"

namespace secular {

// The body and its four displaced copies: the rows of a copy-planet table.
inline constexpr int body_copies = 5;
inline constexpr int max_planets = 15;

// One double per body copy c and planet p (both from 0): the raw sums of the
// kernel (1/AU) or, once normalised, the averaged disturbing function.
using CopyPlanetTable = std::array<std::array<double, max_planets>, body_copies>;

// Which rings meet: `copies` body slots from `first_body_slot` on, `planets`
// planet slots from `first_planet_slot` on, each ring with `ns` samples.
// Body samples j_begin..j_end-1 (from 0) are taken, so that the work can be
// split over body samples; a whole evaluation is 0..ns.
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

// The close-approach watch: the planet (from 0) of the last pair, in the
// order body sample, copy, planet, planet sample, that came strictly inside
// its planet's Hill radius; -1 when none did. `key` orders the (j, c, p)
// triples so that partial results combine by taking the larger key.
struct CloseApproach {
  long key = -1;
  int planet = -1;
};

// Adds, for every (j, c, p) in the loop order j, c, p, the sequential ns-term
// sum over l (a local accumulator, l = 0..ns-1 in order) to sums[c][p].
// Order fixed: see EXACTNESS. The fast form gives the same doubles as the
// plain loop: vector lanes each take their own body sample (the loop over l
// stays sequential in every lane), and threads each take whole body samples,
// keeping every (j, c, p) sum apart until they are added to sums[c][p] in
// order j. It takes chosen_sum_path() and default_sum_threads().
void add_inverse_distances(const RingPairs& rings, CopyPlanetTable& sums);

// The same with the watch: hill_radius[p] is the radius of planet p (0-based).
CloseApproach add_inverse_distances_watched(const RingPairs& rings, const double* hill_radius,
                                            CopyPlanetTable& sums);

// The instruction sets the fast form can run the innermost loop on.
enum class SumPath { plain, sse2, avx2, avx512 };

// Whether this processor can run the path (asked once, at run time).
bool sum_path_available(SumPath path);

// The widest available path, unless the environment variable SUITE_SUM_PATH
// names one ("plain", "sse2", "avx2" or "avx512"); a named path that the
// processor lacks gives the widest available below it. Read once per run.
SumPath chosen_sum_path();

const char* sum_path_name(SumPath path);

// Threads the fast form uses: OpenMP's count (OMP_NUM_THREADS, otherwise one
// per core), and 1 inside a parallel region, where the caller already splits
// the work.
int default_sum_threads();

// Called for each group of consecutive body samples j_begin..j_end-1 of one
// copy (from 0) before the group is summed, by the thread that sums it, so
// that the body's rings can be sampled where they are summed instead of in
// a parallel pass of their own. Must not throw.
using BodyGroupHook = std::function<void(int copy, int j_begin, int j_end)>;

// The fast form on one path with a given number of threads; with one thread
// no parallel region is entered. hill_radius null: no watch (the result is
// then {-1, -1}). `before`, when set, is called for every group of body
// samples before its sums (on the plain path: once per copy for all of its
// samples, before any sum).
CloseApproach add_inverse_distances_on(const RingPairs& rings, const double* hill_radius,
                                       CopyPlanetTable& sums, SumPath path, int threads,
                                       const BodyGroupHook& before = {});

// The same on a step team kept for the run (one thread: as above with one
// thread): the (block, copy) items handed out by the team, the same doubles.
CloseApproach add_inverse_distances_on_team(const RingPairs& rings, const double* hill_radius,
                                            CopyPlanetTable& sums, SumPath path, StepTeam& team,
                                            const BodyGroupHook& before = {});

}  // namespace secular
