// One object's whole analysis (window, n grid fits, refinements) for series
// of n = 1000 and n = 5100 epochs: about n^2 sine-cosine pairs.
#include <benchmark/benchmark.h>

#include <cmath>

#include "spectral/analyse_object.hpp"

namespace {

spectral::SeriesHistory one_object_history(int epochs) {
  spectral::SeriesHistory h;
  h.set_objects({1});
  for (int k = 0; k < epochs; ++k) {
    const double t = 1000.0 * k;
    h.add_epoch(t);
    h.store(1, 0.02 + 0.03 * std::sin(6.283185307179586 * t / 300000.0) +
                   0.01 * std::sin(6.283185307179586 * t / 46000.0 + 1.0));
  }
  return h;
}

void BM_AnalyseObject(benchmark::State& state) {
  const spectral::SeriesHistory h = one_object_history(static_cast<int>(state.range(0)));
  spectral::AnalysisWorkspace work(h);
  for (auto _ : state) {
    const spectral::ObjectReport& r = spectral::analyse_object(h, 0, work);
    benchmark::DoNotOptimize(r.lines.data());
  }
  state.counters["pairs/s"] = benchmark::Counter(
      static_cast<double>(state.range(0)) * static_cast<double>(state.range(0)),
      benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_AnalyseObject)->Arg(1000)->Arg(5100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
