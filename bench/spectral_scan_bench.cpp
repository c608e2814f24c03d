// One object's whole analysis (window, grid, refinements) on asteroid-like
// series (two lines plus small noise), by the direct scan (n fits of n
// samples: about n^2 sine-cosine pairs) and by the FFT-screened scan (the
// same lines, bit for bit), at n = 1000 and n = 5100, with times written as
// decimals (t_0 = 2451545, steps of 123.4) that are not equally spaced in
// binary, with every epoch jittered by up to 0.5 % of the step, and at
// n = 199 and 200 (the short series). The report ends with ratios measured
// in the same run: the screened scan over the direct scan and over the
// direct scan as first written (library fmod and sincos), the vector lanes'
// sine and cosine over the library's sincos one angle after another, the
// jittered series over the regular one, and 199 epochs over 200.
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
  const char* label;
  int epochs;
  double t0, dt;
  bool decimal;   // times as decimal text, read back
  double jitter;  // every epoch moved by up to this share of the step
  unsigned seed = 12345;
};

spectral::SeriesHistory asteroid_history(const SeriesKind& kind) {
  spectral::SeriesHistory h;
  h.set_objects({1});
  const double span = kind.dt * (kind.epochs - 1);
  unsigned seed = kind.seed;
  auto uniform = [&] {  // -0.5 .. 0.5
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) / 16777216.0 - 0.5;
  };
  for (int k = 0; k < kind.epochs; ++k) {
    double t = kind.t0 + kind.dt * k + 2 * kind.jitter * kind.dt * uniform();
    if (kind.decimal) {
      char buf[64];
      const auto end = std::to_chars(buf, buf + sizeof buf, t, std::chars_format::fixed, 1).ptr;
      std::from_chars(buf, end, t);
    }
    h.add_epoch(t);
    const double x = (t - kind.t0) / span;  // 0..1 over the span
    // A forced and a free term, as in an eccentricity vector.
    h.store(1, 0.02 + 0.03 * std::sin(two_pi * 173.3 * x) + 0.01 * std::sin(two_pi * 61.8 * x + 1.0) +
                   2e-4 * uniform());
  }
  return h;
}

const SeriesKind kinds[] = {
    {"n=1000", 1000, 0.0, 1000.0, false, 0.0},
    {"n=5100", 5100, 0.0, 1000.0, false, 0.0},
    {"n=5100 decimal times", 5100, 2451545.0, 123.4, true, 0.0},
    {"n=200", 200, 0.0, 1000.0, false, 0.0},
    {"n=199", 199, 0.0, 1000.0, false, 0.0},
    // Three draws of the jitter: the fitted step falls anywhere between two
    // FFT lengths, and the drift left (up to a quarter step at the ends)
    // sets the Taylor orders.
    {"n=5100 jittered 0.5%", 5100, 0.0, 1000.0, false, 0.005, 12345},
    {"n=5100 jittered 0.5%, second draw", 5100, 0.0, 1000.0, false, 0.005, 2},
    {"n=5100 jittered 0.5%, third draw", 5100, 0.0, 1000.0, false, 0.005, 3},
};
constexpr int kind_count = sizeof kinds / sizeof kinds[0];
constexpr int regular = 1, n200 = 3, n199 = 4, first_jittered = 5;

struct Way {
  spectral::GridMethod method;
  bool library_remainder = false;  // std::fmod for the angles
  bool scalar_angles = false;      // the library's sincos one angle at a time
};

void BM_Scan(benchmark::State& state, Way way) {
  const SeriesKind& kind = kinds[state.range(0)];
  const spectral::SeriesHistory h = asteroid_history(kind);
  spectral::AnalysisWorkspace work(h);
  work.scan.method = way.method;
  work.series.library_remainder = way.library_remainder;
  work.series.scalar_angles = way.scalar_angles;
  std::int64_t fits = 0;
  bool screened = false;
  for (auto _ : state) {
    const spectral::ObjectReport& r = spectral::analyse_object(h, 0, work);
    fits = r.fits.grid_fits + r.fits.refined_fits;
    screened = r.fits.screened;
    benchmark::DoNotOptimize(r.lines.data());
  }
  state.counters["fits"] = static_cast<double>(fits);
  state.counters["screened"] = screened ? 1 : 0;
  state.SetLabel(kind.label);
}

using spectral::GridMethod;
void BM_DirectScanAsFirstWritten(benchmark::State& s) { BM_Scan(s, {GridMethod::direct, true, true}); }
void BM_DirectScanScalarSincos(benchmark::State& s) { BM_Scan(s, {GridMethod::direct, false, true}); }
void BM_DirectScan(benchmark::State& s) { BM_Scan(s, {GridMethod::direct}); }
void BM_ScreenedScanScalarSincos(benchmark::State& s) { BM_Scan(s, {GridMethod::screened, false, true}); }
void BM_ScreenedScan(benchmark::State& s) { BM_Scan(s, {GridMethod::screened}); }

BENCHMARK(BM_DirectScanAsFirstWritten)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_DirectScanScalarSincos)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_DirectScan)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ScreenedScanScalarSincos)->DenseRange(0, kind_count - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenedScan)->DenseRange(0, kind_count - 1)->Unit(benchmark::kMillisecond);

// The console table, then the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      // With repetitions, the medians.
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
      const std::string name = r.benchmark_name();
      const auto slash = name.find('/');
      const auto end = name.find('/', slash + 1);
      times_[name.substr(0, slash)][std::stoi(name.substr(slash + 1, end - slash - 1))] = r.GetAdjustedRealTime();
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    auto ratio = [&](const char* a, int ka, const char* b, int kb) {
      const auto x = times_[a].find(ka), y = times_[b].find(kb);
      return x == times_[a].end() || y == times_[b].end() ? NAN : x->second / y->second;
    };
    for (int k = 0; k < kind_count; ++k) {
      const double direct = ratio("BM_DirectScan", k, "BM_ScreenedScan", k);
      if (!std::isnan(direct)) {
        std::printf("%s: screened scan %.0f x faster than the direct scan, %.0f x than the direct scan as first "
                    "written; lanes over the library's sincos: direct scan %.2f x, screened %.2f x\n",
                    kinds[k].label, direct, ratio("BM_DirectScanAsFirstWritten", k, "BM_ScreenedScan", k),
                    ratio("BM_DirectScanScalarSincos", k, "BM_DirectScan", k),
                    ratio("BM_ScreenedScanScalarSincos", k, "BM_ScreenedScan", k));
      }
    }
    for (int k = first_jittered; k < kind_count; ++k)
      std::printf("screened scan, %s / regular epochs: %.2f (library sincos: %.2f)\n", kinds[k].label,
                  ratio("BM_ScreenedScan", k, "BM_ScreenedScan", regular),
                  ratio("BM_ScreenedScanScalarSincos", k, "BM_ScreenedScanScalarSincos", regular));
    std::printf("screened scan, 199 epochs / 200 epochs: %.2f (library sincos: %.2f)\n",
                ratio("BM_ScreenedScan", n199, "BM_ScreenedScan", n200),
                ratio("BM_ScreenedScanScalarSincos", n199, "BM_ScreenedScanScalarSincos", n200));
  }

 private:
  std::map<std::string, std::map<int, double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
