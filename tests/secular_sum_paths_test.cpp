// The fast forms of the double sum, the ring sampling and the level-map
// sweep against the plain reference loops, bit for bit, on randomised rings:
// every instruction-set path the processor has, on 1, 2, 3 and all cores.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "secular/disturbing_function.hpp"
#include "secular/inverse_distance_sum.hpp"
#include "secular/level_map.hpp"
#include "secular/level_sweep.hpp"
#include "secular/orbit_sampling.hpp"
#include "secular/reference_loops.hpp"
#include "secular/sample_in_threads.hpp"

using namespace secular;

namespace {

std::vector<int> thread_counts() { return {1, 2, 3, omp_get_num_procs()}; }

std::vector<SumPath> available_paths() {
  std::vector<SumPath> paths;
  for (SumPath p : {SumPath::plain, SumPath::sse2, SumPath::avx2, SumPath::avx512})
    if (sum_path_available(p)) paths.push_back(p);
  return paths;
}

// Random rings: five body copies and up to fifteen planets with elements
// drawn over the model's range, some rings crossing the body's, and Hill
// radii large enough that some pairs come inside.
struct RandomRings {
  std::unique_ptr<OrbitSamples> s = std::make_unique<OrbitSamples>();
  std::array<SecularOrbit, body_copies> copies;
  double hill[max_planets];
  int np, ns;

  RandomRings(unsigned seed, int ns_, int np_) : np(np_), ns(ns_) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const SecularOrbit body{1.0 + 5.0 * u(rng), 0.9 * u(rng), 3.0 * u(rng), 6.3 * u(rng), 6.3 * u(rng)};
    copies = displace_body(body);
    for (int c = 0; c < body_copies; ++c) sample_orbit(copies[c], body_slot + c, ns, *s);
    for (int p = 0; p < np; ++p) {
      sample_orbit(SecularOrbit{0.5 + 8.0 * u(rng), 0.5 * u(rng), 0.5 * u(rng), 6.3 * u(rng), 6.3 * u(rng)},
                   first_planet_slot + p, ns, *s);
      hill[p] = 0.3 * u(rng);
    }
  }
};

struct SumCase {
  unsigned seed;
  int ns, np, copies, j_begin, j_end;
};

void PrintTo(const SumCase& c, std::ostream* os) {
  *os << "seed " << c.seed << " ns " << c.ns << " np " << c.np << " copies " << c.copies << " j " << c.j_begin
      << ".." << c.j_end;
}

class SecularSumPaths : public ::testing::TestWithParam<SumCase> {};

TEST_P(SecularSumPaths, EveryPathAndThreadCountGivesThePlainSumsAndFlag) {
  const SumCase& k = GetParam();
  RandomRings rings(k.seed, k.ns, k.np);
  const RingPairs pairs{rings.s.get(), body_slot, k.copies,  first_planet_slot,
                        k.np,          k.ns,      k.j_begin, k.j_end};
  // Start from non-zero sums: the fast forms add to what is there, in order.
  CopyPlanetTable start{};
  for (int c = 0; c < body_copies; ++c)
    for (int p = 0; p < max_planets; ++p) start[c][p] = 0.1 * (c + 1) + 0.37 * p;
  CopyPlanetTable plain = start, plain_w = start;
  add_inverse_distances_plain(pairs, plain);
  const CloseApproach close = add_inverse_distances_watched_plain(pairs, rings.hill, plain_w);
  ASSERT_EQ(0, std::memcmp(&plain, &plain_w, sizeof plain));
  for (SumPath path : available_paths()) {
    for (int threads : thread_counts()) {
      SCOPED_TRACE(std::string(sum_path_name(path)) + ", " + std::to_string(threads) + " threads");
      CopyPlanetTable fast = start, fast_w = start;
      add_inverse_distances_on(pairs, nullptr, fast, path, threads);
      const CloseApproach fast_close = add_inverse_distances_on(pairs, rings.hill, fast_w, path, threads);
      EXPECT_EQ(0, std::memcmp(&fast, &plain, sizeof plain));
      EXPECT_EQ(0, std::memcmp(&fast_w, &plain, sizeof plain));
      EXPECT_EQ(fast_close.planet, close.planet);
      EXPECT_EQ(fast_close.key, close.key);
      // The same on a step team of that many threads, twice (a team serves
      // many steps).
      StepTeam team(threads);
      for (int again = 0; again < 2; ++again) {
        CopyPlanetTable on_team = start;
        const CloseApproach team_close = add_inverse_distances_on_team(pairs, rings.hill, on_team, path, team);
        EXPECT_EQ(0, std::memcmp(&on_team, &plain, sizeof plain));
        EXPECT_EQ(team_close.planet, close.planet);
        EXPECT_EQ(team_close.key, close.key);
      }
    }
  }
}

// Sample counts that fill the widest lanes exactly (400, 200) and ones that
// leave body samples over after the last group; sub-ranges of body samples;
// one copy as in the level map.
INSTANTIATE_TEST_SUITE_P(Randomised, SecularSumPaths,
                         ::testing::Values(SumCase{1, 400, 8, 5, 0, 400}, SumCase{2, 200, 9, 1, 0, 200},
                                           SumCase{3, 37, 15, 5, 0, 37}, SumCase{4, 23, 3, 5, 0, 23},
                                           SumCase{5, 100, 5, 5, 12, 89}, SumCase{6, 61, 1, 2, 0, 61},
                                           SumCase{7, 9, 2, 5, 3, 8}, SumCase{8, 120, 6, 5, 4, 4}));

TEST(SecularSumPaths, ChosenPathIsAvailable) { EXPECT_TRUE(sum_path_available(chosen_sum_path())); }

// Rings sampled in parts over threads are those of sample_orbit.
TEST(SecularSampleInThreads, RingsEqualTheOneByOneSampling) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (int ns : {400, 200, 37}) {
    SecularOrbit orbits[5];
    for (auto& o : orbits)
      o = SecularOrbit{0.5 + 5.0 * u(rng), 0.95 * u(rng), 3.0 * u(rng), 20.0 * u(rng) - 10.0, 6.3 * u(rng)};
    auto one_by_one = std::make_unique<OrbitSamples>();
    for (int o = 0; o < 5; ++o) sample_orbit(orbits[o], 1 + o, ns, *one_by_one);
    for (int threads : thread_counts()) {
      auto parts = std::make_unique<OrbitSamples>();
      EXPECT_TRUE(sample_orbits_in_threads(orbits, 5, 1, ns, *parts, threads));
      EXPECT_EQ(0, std::memcmp(parts.get(), one_by_one.get(), sizeof(OrbitSamples)))
          << threads << " threads, ns " << ns;
    }
  }
}

TEST(SecularSampleInThreads, ARefusedOrbitIsReported) {
  SecularOrbit orbits[3] = {{2.0, 0.1, 0.2, 0.3, 0.4}, {2.0, 1.5, 0.2, 0.3, 0.4}, {2.0, 0.1, 0.2, 0.3, 0.4}};
  auto s = std::make_unique<OrbitSamples>();
  for (int threads : thread_counts()) EXPECT_FALSE(sample_orbits_in_threads(orbits, 3, 1, 400, *s, threads));
}

// The evolution step's rings sampled by the threads that sum them: the rings,
// R and flag of sampling first and summing after, on every thread count; a
// refused copy (e + 0.0001 reaching 1) is reported.
TEST(SecularSampleInThreads, SampledWhereSummedAsSampledFirst) {
  const double mass[8] = {1.7e-7, 2.4e-6, 3.0e-6, 3.2e-7, 9.5e-4, 2.9e-4, 4.4e-5, 5.2e-5};
  for (unsigned seed : {3u, 4u, 5u}) {
    RandomRings rings(seed, 400, 8);
    CopyPlanetTable R_first{};
    const int flag_first = secular_potential_watched(*rings.s, mass, 8, 400, rings.hill, R_first);
    for (int threads : thread_counts()) {
      SCOPED_TRACE(std::to_string(threads) + " threads, seed " + std::to_string(seed));
      omp_set_num_threads(threads);
      auto fresh = std::make_unique<OrbitSamples>(*rings.s);
      for (int c = 0; c < body_copies; ++c)
        std::fill_n(fresh->x[body_slot + c].begin(), 400, std::nan(""));
      CopyPlanetTable R{};
      int flag = -1;
      ASSERT_TRUE(sample_and_watch_potential(rings.copies, *fresh, mass, 8, 400, rings.hill, R, flag));
      EXPECT_EQ(0, std::memcmp(&R, &R_first, sizeof R));
      EXPECT_EQ(flag, flag_first);
      EXPECT_EQ(0, std::memcmp(fresh.get(), rings.s.get(), sizeof(OrbitSamples)));
      StepTeam team(threads);
      auto on_team = std::make_unique<OrbitSamples>(*rings.s);
      for (int c = 0; c < body_copies; ++c)
        std::fill_n(on_team->x[body_slot + c].begin(), 400, std::nan(""));
      ASSERT_TRUE(sample_and_watch_potential_on(rings.copies, *on_team, mass, 8, 400, rings.hill, R, flag, team));
      EXPECT_EQ(0, std::memcmp(&R, &R_first, sizeof R));
      EXPECT_EQ(flag, flag_first);
      EXPECT_EQ(0, std::memcmp(on_team.get(), rings.s.get(), sizeof(OrbitSamples)));
    }
  }
  const auto refused = displace_body(SecularOrbit{2.0, 0.99995, 0.2, 0.3, 0.4});
  RandomRings rings(6, 400, 3);
  for (int threads : thread_counts()) {
    omp_set_num_threads(threads);
    CopyPlanetTable R{};
    int flag = 0;
    EXPECT_FALSE(sample_and_watch_potential(refused, *rings.s, mass, 3, 400, rings.hill, R, flag)) << threads;
  }
  omp_set_num_threads(omp_get_num_procs());
}

// The level map's whole grid, by the plain loop exactly as the tool is
// written: w outermost, e until the sweep ends, the plain double sum.
std::vector<LevelPoint> plain_level_grid(const OrbitSamples& planets, const double* mass, int np,
                                         const SecularOrbit& start, double K) {
  std::vector<LevelPoint> grid;
  auto s = std::make_unique<OrbitSamples>(planets);
  SecularOrbit body = start;
  for (int w = 0; w <= 180; ++w) {
    body.P = start.N + static_cast<double>(w) * (3.14159265358979323846 / 180.0);
    for (int l = 0; l < level_eccentricities; ++l) {
      body.e = static_cast<double>(l) * 0.01;
      if (!level_inclination(K, body.e, body.i)) break;
      sample_orbit(body, level_body_slot, level_samples_per_orbit, *s);
      grid.push_back(LevelPoint{
          w, l, body, level_potential_without_k2_plain(*s, mass, np, level_samples_per_orbit), false});
    }
  }
  return grid;
}

struct LevelRings {
  std::unique_ptr<OrbitSamples> s = std::make_unique<OrbitSamples>();
  double mass[2] = {9.5e-4, 2.9e-4};
  SecularOrbit start{2.6, 0.0, 0.0, 0.7, 0.0};
  double K;
  explicit LevelRings(double i0) {
    sample_orbit(SecularOrbit{5.2, 0.05, 0.02, 1.75, 0.26}, level_first_planet_slot, level_samples_per_orbit,
                 *s);
    sample_orbit(SecularOrbit{9.5, 0.05, 0.04, 1.98, 1.62}, level_first_planet_slot + 1,
                 level_samples_per_orbit, *s);
    start.i = i0;
    K = kozai_constant(start.e, start.i);
  }
};

TEST(SecularLevelSweep, GridInTheWrittenOrderOnEveryThreadCount) {
  const LevelRings rings(0.045);  // K a little below 1: four eccentricities per block
  const std::vector<LevelPoint> plain = plain_level_grid(*rings.s, rings.mass, 2, rings.start, rings.K);
  ASSERT_EQ(plain.size(), 181u * static_cast<unsigned>(level_points_per_block(rings.K)));
  ASSERT_GT(level_points_per_block(rings.K), 1);
  for (int threads : thread_counts()) {
    std::vector<LevelPoint> swept;
    sweep_level_grid(*rings.s, rings.mass, 2, rings.start, rings.K, threads,
                     [&](const LevelPoint& p) { swept.push_back(p); });
    ASSERT_EQ(swept.size(), plain.size()) << threads << " threads";
    for (std::size_t k = 0; k < plain.size(); ++k) {
      ASSERT_EQ(swept[k].w, plain[k].w);
      ASSERT_EQ(swept[k].l, plain[k].l);
      ASSERT_FALSE(swept[k].refused);
      ASSERT_EQ(0, std::memcmp(&swept[k].body, &plain[k].body, sizeof(SecularOrbit))) << k;
      ASSERT_EQ(0, std::memcmp(&swept[k].r_total, &plain[k].r_total, sizeof(double))) << k << ", " << threads;
    }
  }
}

TEST(SecularLevelSweep, WhatTheVisitThrowsStopsTheSweep) {
  const LevelRings rings(0.045);
  for (int threads : thread_counts()) {
    int visited = 0;
    EXPECT_THROW(sweep_level_grid(*rings.s, rings.mass, 2, rings.start, rings.K, threads,
                                  [&](const LevelPoint&) {
                                    if (++visited == 300) throw std::runtime_error("disk full");
                                  }),
                 std::runtime_error);
    EXPECT_EQ(visited, 300) << threads << " threads";
  }
}

}  // namespace
