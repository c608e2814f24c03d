#include "secular/level_sweep.hpp"

#include <omp.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "secular/level_map.hpp"
#include "secular/orbit_sampling.hpp"
#include "secular/secular_constants.hpp"
#include "threads/team_failure.hpp"

namespace secular {

int level_points_per_block(double kozai) {
  int n = 0;
  double i = 0.0;
  while (n < level_eccentricities && level_inclination(kozai, static_cast<double>(n) * 0.01, i)) ++n;
  return n;
}

namespace {

// Grid points per thread and round: enough that the uneven cost of the
// points (the Kepler solutions grow with e) evens out within a round.
constexpr int points_per_round = 32;

// Grid point k of the flattened grid (block k / per_block, eccentricity
// k % per_block), sampled into `samples` and summed.
LevelPoint grid_point(OrbitSamples& samples, const double* mass, int np, const SecularOrbit& start,
                      double kozai, int per_block, int k) {
  LevelPoint point{};
  point.body = start;
  if (per_block == 0) {  // a block without grid lines
    point.w = k;
    point.l = -1;
    return point;
  }
  point.w = k / per_block;
  point.l = k % per_block;
  point.body.P = start.N + static_cast<double>(point.w) * deg_to_rad;
  point.body.e = static_cast<double>(point.l) * 0.01;
  level_inclination(kozai, point.body.e, point.body.i);
  try {
    sample_orbit(point.body, level_body_slot, level_samples_per_orbit, samples);
  } catch (const SamplingFault&) {
    point.refused = true;
    return point;
  }
  // The points are what runs in parallel; each point's sum takes one thread.
  point.r_total =
      level_potential_without_k2_on(samples, mass, np, level_samples_per_orbit, chosen_sum_path(), 1);
  return point;
}

}  // namespace

void sweep_level_grid(const OrbitSamples& samples, const double* mass, int np, const SecularOrbit& start,
                      double kozai, int threads, const std::function<void(const LevelPoint&)>& visit) {
  const int per_block = level_points_per_block(kozai);
  const int blocks = level_last_perihelion_argument + 1;
  const int points = blocks * (per_block > 0 ? per_block : 1);
  if (threads <= 1 || points <= 1) {
    auto own = std::make_unique<OrbitSamples>(samples);
    for (int k = 0; k < points; ++k) visit(grid_point(*own, mass, np, start, kozai, per_block, k));
    return;
  }
  // Rounds of points: while the threads compute one round, one of them hands
  // the previous round to `visit`, so that writing overlaps the work.
  const int round_points = points_per_round * threads;
  const int rounds = (points + round_points - 1) / round_points;
  std::vector<LevelPoint> results[2] = {std::vector<LevelPoint>(round_points),
                                        std::vector<LevelPoint>(round_points)};
  // Each thread's own copy of the rings, made before the threads start.
  std::vector<std::unique_ptr<OrbitSamples>> tables;
  for (int t = 0; t < threads; ++t) tables.push_back(std::make_unique<OrbitSamples>(samples));
  threads::TeamFailure failure;
#pragma omp parallel num_threads(threads)
  {
    OrbitSamples& own = *tables[omp_get_thread_num()];
    for (int r = 0; r <= rounds; ++r) {
#pragma omp single nowait
      {
        if (r > 0 && !failure.failed()) {
          const int first = (r - 1) * round_points;
          const int n = std::min(round_points, points - first);
          failure.guard([&] {
            for (int q = 0; q < n; ++q) visit(results[(r - 1) % 2][q]);
          });
        }
      }
      if (r < rounds) {
        const int first = r * round_points;
        const int n = std::min(round_points, points - first);
        std::vector<LevelPoint>& out = results[r % 2];
#pragma omp for schedule(dynamic)
        for (int q = 0; q < n; ++q)
          if (!failure.failed())
            failure.guard([&] { out[q] = grid_point(own, mass, np, start, kozai, per_block, first + q); });
      }
    }
  }
  failure.rethrow_if_failed();
}

}  // namespace secular
