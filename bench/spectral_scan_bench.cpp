// One object's whole analysis (window, grid, refinements) on asteroid-like
// series (two lines plus small noise), by the direct scan (n fits of n
// samples: about n^2 sine-cosine pairs) and by the FFT-screened scan (the
// same lines, bit for bit), at n = 1000 and n = 5100, and with times written
// as decimals (t_0 = 2451545, steps of 123.4) that are not equally spaced in
// binary. Each screened case ends with its speed-up over the direct scan
// measured in the same run, and over the direct scan with the library's
// fmod for the angle reduction (the scan as first written, before the exact
// fast remainder).
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "spectral/analyse_object.hpp"

namespace {

constexpr double two_pi = 6.283185307179586;

struct SeriesKind {
  int epochs;
  double t0, dt;
  bool decimal;  // times as decimal text, read back
};

spectral::SeriesHistory asteroid_history(const SeriesKind& kind) {
  spectral::SeriesHistory h;
  h.set_objects({1});
  const double span = kind.dt * (kind.epochs - 1);
  unsigned seed = 12345;
  auto noise = [&] {
    seed = seed * 1103515245u + 12345u;
    return ((seed >> 8) / 16777216.0 - 0.5) * 2e-4;
  };
  for (int k = 0; k < kind.epochs; ++k) {
    double t = kind.t0 + kind.dt * k;
    if (kind.decimal) {
      char buf[64];
      const auto end = std::to_chars(buf, buf + sizeof buf, t, std::chars_format::fixed, 1).ptr;
      std::from_chars(buf, end, t);
    }
    h.add_epoch(t);
    const double x = (t - kind.t0) / span;  // 0..1 over the span
    // A forced and a free term, as in an eccentricity vector.
    h.store(1,
            0.02 + 0.03 * std::sin(two_pi * 173.3 * x) + 0.01 * std::sin(two_pi * 61.8 * x + 1.0) + noise());
  }
  return h;
}

const SeriesKind kinds[] = {
    {1000, 0.0, 1000.0, false}, {5100, 0.0, 1000.0, false}, {5100, 2451545.0, 123.4, true}};

void BM_Scan(benchmark::State& state, spectral::GridMethod method, bool library_remainder = false) {
  const SeriesKind& kind = kinds[state.range(0)];
  const spectral::SeriesHistory h = asteroid_history(kind);
  spectral::AnalysisWorkspace work(h);
  work.scan.method = method;
  work.series.library_remainder = library_remainder;
  std::int64_t fits = 0;
  for (auto _ : state) {
    const spectral::ObjectReport& r = spectral::analyse_object(h, 0, work);
    fits = r.fits.grid_fits + r.fits.refined_fits;
    benchmark::DoNotOptimize(r.lines.data());
  }
  state.counters["fits"] = static_cast<double>(fits);
  state.SetLabel(std::string("n=") + std::to_string(kind.epochs) + (kind.decimal ? " decimal times" : ""));
}

void BM_DirectScan(benchmark::State& state) { BM_Scan(state, spectral::GridMethod::direct); }
void BM_ScreenedScan(benchmark::State& state) { BM_Scan(state, spectral::GridMethod::screened); }
void BM_DirectScanFmod(benchmark::State& state) { BM_Scan(state, spectral::GridMethod::direct, true); }

BENCHMARK(BM_DirectScanFmod)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_DirectScan)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ScreenedScan)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The console table, then each case's ratio direct / screened.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      const std::string name = r.benchmark_name();
      const double per_iteration = r.GetAdjustedRealTime();
      const auto slash = name.find('/');
      const auto end = name.find('/', slash + 1);
      times_[name.substr(0, slash)][name.substr(slash + 1, end - slash - 1)] = per_iteration;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& [arg, screened] : times_["BM_ScreenedScan"]) {
      const auto direct = times_["BM_DirectScan"].find(arg);
      if (direct == times_["BM_DirectScan"].end()) continue;
      const SeriesKind& kind = kinds[std::stoi(arg)];
      std::printf("speed-up of the screened scan, n = %d%s: %.0f x", kind.epochs,
                  kind.decimal ? ", decimal times" : "", direct->second / screened);
      const auto first = times_["BM_DirectScanFmod"].find(arg);
      if (first != times_["BM_DirectScanFmod"].end())
        std::printf(" (%.0f x over the direct scan with fmod)", first->second / screened);
      std::printf("\n");
    }
  }

 private:
  std::map<std::string, std::map<std::string, double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
