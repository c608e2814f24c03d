// The scan's angle reduction: std::fmod against the exact fast remainder
// (the same bits), on the angles of one n = 5100 scan, per call.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "spectral/two_pi_remainder.hpp"

namespace {

std::vector<double> scan_angles() {
  std::vector<double> a;
  const int n = 5100;
  const double step = 0.5 / 1000.0 / (n - 1);
  for (int k = 1; k < n; k += 17) {
    for (int i = 0; i < n; i += 5) a.push_back((spectral::reduction_two_pi * (1000.0 * i)) * (k * step));
  }
  return a;
}

template <double (*Reduce)(double)>
void BM_Reduce(benchmark::State& state) {
  static const std::vector<double> angles = scan_angles();
  for (auto _ : state) {
    double s = 0;
    for (double x : angles) s += Reduce(x);
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(angles.size()));
}

double library_fmod(double x) { return std::fmod(x, spectral::reduction_two_pi); }

BENCHMARK(BM_Reduce<library_fmod>)->Name("fmod");
BENCHMARK(BM_Reduce<spectral::two_pi_remainder>)->Name("two_pi_remainder");

}  // namespace

BENCHMARK_MAIN();
