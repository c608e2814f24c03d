// Cost of the averaged disturbing function: one evaluation with eight
// planets and 400 samples per ring (one step of driftcurve), and one
// block of the level map (one argument of perihelion, every eccentricity).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "secular/disturbing_function.hpp"
#include "secular/inverse_distance_sum.hpp"
#include "secular/kepler_paths.hpp"
#include "secular/level_map.hpp"
#include "secular/nonsingular_elements.hpp"
#include "secular/ring_gradient.hpp"
#include "secular/orbit_sampling.hpp"
#include "secular/reference_loops.hpp"
#include "secular/secular_constants.hpp"
#include "secular/step_team.hpp"

using namespace secular;

namespace {

// The giant and terrestrial planets, elements rounded (a AU, e, i, N, P in
// degrees, mass in solar masses).
struct PlanetRow {
  double a, e, i, N, P, m;
};
constexpr PlanetRow planets[8] = {
    {0.387, 0.2056, 7.005, 48.33, 77.46, 1.66e-7},   {0.723, 0.0068, 3.395, 76.68, 131.6, 2.448e-6},
    {1.000, 0.0167, 0.000, 0.0, 102.9, 3.04e-6},     {1.524, 0.0934, 1.850, 49.56, 336.1, 3.227e-7},
    {5.203, 0.0484, 1.304, 100.47, 14.73, 9.548e-4}, {9.537, 0.0539, 2.486, 113.66, 92.60, 2.859e-4},
    {19.19, 0.0473, 0.773, 74.02, 170.95, 4.366e-5}, {30.07, 0.0086, 1.770, 131.78, 44.96, 5.151e-5}};

SecularOrbit orbit_of(const PlanetRow& p) {
  return SecularOrbit{p.a, p.e, p.i * deg_to_rad, p.N * deg_to_rad, p.P * deg_to_rad};
}

struct Setup {
  std::unique_ptr<OrbitSamples> samples = std::make_unique<OrbitSamples>();
  double mass[8];
  double hill[8];
  Setup(int first_planet, int ns) {
    for (int p = 0; p < 8; ++p) {
      sample_orbit(orbit_of(planets[p]), first_planet + p, ns, *samples);
      mass[p] = planets[p].m;
      hill[p] = 0.01;
    }
  }
};

// The rings of the body's displaced copies, 400 samples each, beside the planets'.
void sample_body_copies(Setup& setup) {
  const auto copies =
      displace_body(SecularOrbit{2.7, 0.15, 12.0 * deg_to_rad, 80.0 * deg_to_rad, 150.0 * deg_to_rad});
  for (int c = 0; c < body_copies; ++c) sample_orbit(copies[c], body_slot + c, 400, *setup.samples);
}

void set_rate(benchmark::State& state, double inverse_distances_per_iteration) {
  state.counters["time_per_inverse_distance"] =
      benchmark::Counter(inverse_distances_per_iteration,
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_secular_potential(benchmark::State& state) {
  Setup setup(first_planet_slot, 400);
  sample_body_copies(setup);
  CopyPlanetTable R{};
  const bool watched = state.range(0) != 0;
  for (auto _ : state) {
    int flag = 0;
    if (watched)
      flag = secular_potential_watched(*setup.samples, setup.mass, 8, 400, setup.hill, R);
    else
      secular_potential(*setup.samples, setup.mass, 8, 400, R);
    benchmark::DoNotOptimize(flag);
    benchmark::DoNotOptimize(R);
  }
  set_rate(state, 5.0 * 8 * 400 * 400);
}
BENCHMARK(BM_secular_potential)->Arg(0)->Arg(1)->ArgNames({"watched"})->Unit(benchmark::kMillisecond);

void BM_secular_potential_plain_loop(benchmark::State& state) {
  Setup setup(first_planet_slot, 400);
  sample_body_copies(setup);
  const RingPairs rings{setup.samples.get(), body_slot, body_copies, first_planet_slot, 8, 400, 0, 400};
  for (auto _ : state) {
    CopyPlanetTable sums{};
    add_inverse_distances_plain(rings, sums);
    benchmark::DoNotOptimize(sums);
  }
  set_rate(state, 5.0 * 8 * 400 * 400);
}
BENCHMARK(BM_secular_potential_plain_loop)->Unit(benchmark::kMillisecond);

// One step of the evolution tool's Euler loop as it runs: the five body
// rings sampled by the threads that sum them, on the thread runtime's
// parallel loop (team 0: a fork and a barrier per step) or on the step team
// kept for the run (team 1: one completion wait per step), with every
// thread; the ratio of the two is the cost of the synchronisation.
void BM_evolution_step(benchmark::State& state) {
  const bool on_team = state.range(0) != 0;
  Setup setup(first_planet_slot, 400);
  const auto copies =
      displace_body(SecularOrbit{2.7, 0.15, 12.0 * deg_to_rad, 80.0 * deg_to_rad, 150.0 * deg_to_rad});
  StepTeam team(on_team ? default_sum_threads() : 1);
  CopyPlanetTable R{};
  for (auto _ : state) {
    int flag = 0;
    const bool ok = on_team ? sample_and_watch_potential_on(copies, *setup.samples, setup.mass, 8, 400,
                                                            setup.hill, R, flag, team)
                            : sample_and_watch_potential(copies, *setup.samples, setup.mass, 8, 400, setup.hill,
                                                         R, flag);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(R);
  }
  set_rate(state, 5.0 * 8 * 400 * 400);
  state.SetLabel(on_team ? "step team" : "parallel loop");
}
BENCHMARK(BM_evolution_step)->Arg(0)->Arg(1)->ArgNames({"team"})->Unit(benchmark::kMicrosecond)->UseRealTime();

// The double sum of one evaluation (5 copies, 8 planets, 400 samples) on
// each instruction-set path and thread count, with the watch; the plain
// single-thread loop above is the reference.
void BM_double_sum_path(benchmark::State& state) {
  const auto path = static_cast<SumPath>(state.range(0));
  const int threads = static_cast<int>(state.range(1));
  if (!sum_path_available(path)) {
    state.SkipWithError("path not available on this processor");
    return;
  }
  Setup setup(first_planet_slot, 400);
  sample_body_copies(setup);
  const RingPairs rings{setup.samples.get(), body_slot, body_copies, first_planet_slot, 8, 400, 0, 400};
  for (auto _ : state) {
    CopyPlanetTable sums{};
    const CloseApproach close = add_inverse_distances_on(rings, setup.hill, sums, path, threads);
    benchmark::DoNotOptimize(sums);
    benchmark::DoNotOptimize(close);
  }
  set_rate(state, 5.0 * 8 * 400 * 400);
  state.SetLabel(sum_path_name(path));
}
BENCHMARK(BM_double_sum_path)
    ->ArgsProduct({{static_cast<long>(SumPath::plain), static_cast<long>(SumPath::sse2),
                    static_cast<long>(SumPath::avx2), static_cast<long>(SumPath::avx512)},
                   {1}})
    ->Args({static_cast<long>(SumPath::avx2), 4})
    ->Args({static_cast<long>(SumPath::avx2), 15})
    ->ArgNames({"path", "threads"})
    ->Unit(benchmark::kMillisecond);

// One argument of perihelion of the level map with K small enough for all
// 100 eccentricities: 100 body samplings and 100 * 200 * 200 * 8 distances.
void BM_level_map_block(benchmark::State& state) {
  constexpr int ns = level_samples_per_orbit;
  Setup setup(level_first_planet_slot, ns);
  const double node = 30.0 * deg_to_rad, K = kozai_constant(0.1, 85.0 * deg_to_rad);
  const double w = 45.0;
  for (auto _ : state) {
    double sum = 0.0;
    SecularOrbit body{2.5, 0.0, 0.0, node, node + w * deg_to_rad};
    for (int l = 0; l < level_eccentricities; ++l) {
      body.e = static_cast<double>(l) * 0.01;
      if (!level_inclination(K, body.e, body.i)) break;
      sample_orbit(body, level_body_slot, ns, *setup.samples);
      sum += level_potential_without_k2(*setup.samples, setup.mass, 8, ns);
    }
    benchmark::DoNotOptimize(sum);
  }
  set_rate(state, 100.0 * 8 * ns * ns);
}
BENCHMARK(BM_level_map_block)->Unit(benchmark::kMillisecond);

// Kepler's equation for one ring of the level map (200 samples) at e/100:
// the scalar loop and the lanes timed back to back in each iteration, with
// their ratio as a counter (the lanes' results checked to be the scalar
// loop's).
void BM_kepler_ring(benchmark::State& state) {
  const double e = static_cast<double>(state.range(0)) / 100.0;
  if (!kepler_lanes_available()) {
    state.SkipWithError("no Kepler lanes on this processor");
    return;
  }
  constexpr int ns = level_samples_per_orbit;
  std::vector<double> M(ns), scalar(ns), lanes(ns);
  for (int k = 0; k < ns; ++k) M[k] = reduce_mean_anomaly(((k + 1.0) / ns) * two_pi - 1.3);
  double scalar_seconds = 0.0, lanes_seconds = 0.0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    solve_kepler_each(M.data(), ns, e, scalar.data(), KeplerPath::scalar);
    const auto t1 = std::chrono::steady_clock::now();
    solve_kepler_each(M.data(), ns, e, lanes.data(), KeplerPath::lanes);
    const auto t2 = std::chrono::steady_clock::now();
    scalar_seconds += std::chrono::duration<double>(t1 - t0).count();
    lanes_seconds += std::chrono::duration<double>(t2 - t1).count();
    benchmark::DoNotOptimize(lanes.data());
  }
  if (scalar != lanes) state.SkipWithError("the lanes differ from the scalar loop");
  state.counters["lanes_over_scalar"] = scalar_seconds / lanes_seconds;
  state.counters["scalar_us"] = scalar_seconds * 1e6 / static_cast<double>(state.iterations());
  state.counters["lanes_us"] = lanes_seconds * 1e6 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_kepler_ring)->Arg(10)->Arg(50)->Arg(90)->Arg(99)->ArgNames({"e_percent"})->Unit(benchmark::kMicrosecond);

}  // namespace

// One evaluation of the motion in k, h, q, p for the adaptive integrators:
// central differences (ten body rings) against the exact gradient of the
// ring average (one body ring), eight planets, 400 samples, one thread.
void BM_motion_evaluation(benchmark::State& state) {
  Setup setup(first_planet_slot, 400);
  const PlanetRings rings{setup.mass, 8, 400, setup.hill};
  const NonsingularState y = to_nonsingular(0.15, 12.0 * deg_to_rad, 80.0 * deg_to_rad, 150.0 * deg_to_rad);
  const bool exact = state.range(0) != 0;
  for (auto _ : state) {
    const NonsingularEvaluation e =
        exact ? evaluate_nonsingular_exact_on(2.7, y, 1.0, 365.25, rings, *setup.samples, 1, chosen_sum_path())
              : evaluate_nonsingular(2.7, y, 1.0, 365.25, rings, *setup.samples);
    benchmark::DoNotOptimize(e.rates);
  }
}
BENCHMARK(BM_motion_evaluation)->Arg(0)->Arg(1)->ArgNames({"exact"})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
