// properfreq per object on one thread on real orbit histories (the N-body
// fixtures of tests/fixtures/proper/nbody: 5001 epochs, ten terms per signal)
// beside a history from the linear secular model (three terms per signal),
// the reference of the same run: the ratio of the two is what to compare
// between machines.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "proper/proper_elements.hpp"
#include "proper/secular_model_history.hpp"
#include "spectral/load_history.hpp"
#include "text/text_layer.hpp"

namespace {

proper::ProperHistory load(const std::string& text) {
  const std::filesystem::path home = std::filesystem::current_path();
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("properfreq_nbody_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "orbitas.sal", std::ios::binary) << text;
  std::filesystem::current_path(dir);
  proper::ProperHistory h;
  {
    text_layer::TextLayer io(text_layer::Dialect::wide);
    spectral::load_history(io, h);
  }
  std::filesystem::current_path(home);
  std::filesystem::remove_all(dir);
  return h;
}

const proper::ProperHistory& history(int which) {
  static std::map<int, proper::ProperHistory> loaded;
  auto it = loaded.find(which);
  if (it != loaded.end()) return it->second;
  std::string text;
  if (which == 0) {
    proper::ModelSettings ms;
    ms.seed = 21;
    ms.objects = 16;
    ms.epochs = 5001;
    text = proper::make_model_history(ms).text;
  } else {
    static const char* names[] = {"", "belt_ceres_hygiea_iris", "belt_pallas_juno_vesta", "belt_eunomia_hebe",
                                  "belt_flora_astraea"};
    std::ifstream in(std::filesystem::path(SUITE_FIXTURE_DIR) / "proper" / "nbody" /
                         (std::string(names[which]) + ".sal"),
                     std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
  }
  return loaded[which] = load(text);
}

// One object per iteration: the history (0: the linear secular model, the
// reference; 1-4: the real ones) and the row.
void BM_Object(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const auto row = static_cast<std::int32_t>(state.range(1));
  proper::AnalysisWorkspace ws;
  const proper::ProperOptions opt;
  if (row >= static_cast<std::int32_t>(history(which).object_of_row.size())) {
    state.SkipWithError("no such row");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(proper::analyse_proper(history(which), row, opt, ws));
  state.SetLabel("object " + std::to_string(history(which).object_of_row[static_cast<std::size_t>(row)]));
}

BENCHMARK(BM_Object)
    ->ArgsProduct({{0}, {0, 1, 2}})
    ->ArgsProduct({{1, 2}, {0, 1, 2}})
    ->ArgsProduct({{3, 4}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
