// properfreq per object on one thread: the whole analysis (terms of z and
// zeta, names, running-window uncertainties) at 5100 and 1300 epochs, the same
// without the windows, and the phasor recurrence against the plain reference
// of one sin and cos per sample.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include "proper/proper_elements.hpp"
#include "proper/secular_model_history.hpp"
#include "spectral/load_history.hpp"
#include "text/text_layer.hpp"

namespace {

constexpr std::int32_t bench_objects = 16;

// A generated history of `epochs` epochs 1000 years apart, read as the program reads it.
const proper::ProperHistory& history(std::int32_t epochs) {
  static std::map<std::int32_t, proper::ProperHistory> loaded;
  auto it = loaded.find(epochs);
  if (it != loaded.end()) return it->second;
  proper::ModelSettings ms;
  ms.seed = 21;
  ms.objects = bench_objects;
  ms.epochs = epochs;
  const std::filesystem::path home = std::filesystem::current_path();
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("properfreq_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "orbitas.sal", std::ios::binary) << proper::make_model_history(ms).text;
  std::filesystem::current_path(dir);
  proper::ProperHistory& h = loaded[epochs];
  {
    text_layer::TextLayer io(text_layer::Dialect::wide);
    spectral::load_history(io, h);
  }
  std::filesystem::current_path(home);
  std::filesystem::remove_all(dir);
  return h;
}

void run_objects(benchmark::State& state, const proper::ProperOptions& opt) {
  const proper::ProperHistory& h = history(static_cast<std::int32_t>(state.range(0)));
  proper::AnalysisWorkspace ws;
  std::int32_t row = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(proper::analyse_proper(h, row, opt, ws));
    row = (row + 1) % bench_objects;
  }
  state.SetItemsProcessed(state.iterations());  // one object per iteration: Time is per object
}

void BM_ProperObject(benchmark::State& state) { run_objects(state, proper::ProperOptions{}); }

void BM_ProperObjectWithoutWindows(benchmark::State& state) {
  proper::ProperOptions opt;
  opt.windows = 0;
  run_objects(state, opt);
}

// Phasors of one frequency over a 5100-sample uniform series.
template <bool Recurrence>
void BM_Phasors(benchmark::State& state) {
  proper::ComplexSignal s;
  for (int k = 0; k < 5100; ++k) {
    s.t.push_back(1000.0 * k);
    s.value.push_back(1.0);
    s.index.push_back(k);
  }
  proper::SignalFrame f = proper::make_frame(s, 0, s.t.size());
  f.uniform = Recurrence;
  std::vector<std::complex<double>> e(s.t.size());
  for (auto _ : state) {
    proper::phasors(f, 2.1e-4, e.data());
    benchmark::DoNotOptimize(e.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(e.size()));
}

BENCHMARK(BM_ProperObject)->Arg(5100)->Arg(1300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProperObjectWithoutWindows)->Arg(5100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Phasors<false>)->Name("phasors_sin_cos_reference");
BENCHMARK(BM_Phasors<true>)->Name("phasors_recurrence");

}  // namespace

BENCHMARK_MAIN();
