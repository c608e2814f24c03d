// Whole runs of driftcurve (8 planets, 1000 steps) and levelgrid (8 planets,
// the full grid of 181 x 100 points) against the plain reference: the same
// program with the vector lanes off (SUITE_SUM_PATH=plain) on one thread
// (OMP_NUM_THREADS=1), which is the double sum exactly in the written order.
// Each repetition times the reference and the default run (all cores, the
// widest lanes) back to back and reports their ratio; the medians of the
// repetitions are printed last. The machine may be shared, so the ratios
// are what counts, not the absolute times.
//
// Usage: secular_program_bench [repetitions (3)] [driftcurve|levelgrid|both]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "generated_input.hpp"
#include "secular_run_inputs.hpp"
#include "program_spawn.hpp"

namespace {

namespace fs = std::filesystem;
using suite_bench::median;
using suite_bench::planets8;

struct Tool {
  std::string name;
  std::string input;
};

std::vector<Tool> tools() {
  return {
      {"driftcurve", std::string("masa central\n1.0\ncuerpo (1) Ceres\n2.7691 0.0760 10.594 80.305 153.902\n"
                                 "numero de planetas\n8\nplanetas\n") +
                         planets8 + "paso (anios) y numero de pasos\n100.0 1000\n"},
      // |K| below sqrt(1 - 0.99^2): every block holds all 100 eccentricities.
      {"levelgrid",
       std::string("cuerpo\n2.5 0.1 85.0 30.0 75.0\nnumero de planetas\n8\nplanetas\n") + planets8}};
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the tool in a fresh directory with `settings` added to the
// environment; returns the seconds it took and leaves its output file text.
double timed_run(const Tool& tool, const std::vector<std::string>& settings, std::string& output) {
  const fs::path dir = fs::temp_directory_path() / ("secular-bench-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / (tool.name + ".ent"), std::ios::binary) << tool.input;
  const std::vector<std::string> env = suite_bench::environment_with(
      [](std::string_view name) { return name == "SUITE_SUM_PATH" || name == "OMP_NUM_THREADS"; }, settings);
  const std::string exe = std::string(SUITE_BIN_DIR) + "/" + tool.name;
  double seconds = 0.0;
  {
    const suite_bench::InDirectory here(dir);
    const auto start = std::chrono::steady_clock::now();
    if (suite_bench::spawn_and_wait(exe, {tool.name}, env) != 0) {
      std::fprintf(stderr, "%s did not run\n", exe.c_str());
      std::exit(1);
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  output = slurp(dir / (tool.name + ".sal"));
  fs::remove_all(dir);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::string which = argc > 2 ? argv[2] : "both";
  std::printf("cores: %ld\n", sysconf(_SC_NPROCESSORS_ONLN));
  const std::vector<std::string> reference = {"SUITE_SUM_PATH=plain", "OMP_NUM_THREADS=1"};
  const std::vector<std::string> lanes_only = {"OMP_NUM_THREADS=1"};
  for (const Tool& tool : tools()) {
    if (which != "both" && which != tool.name) continue;
    std::vector<double> plain_s, fast_s, lanes_s, ratio, lanes_ratio;
    for (int r = 0; r < repetitions; ++r) {
      std::string plain_out, fast_out, lanes_out;
      const double plain = timed_run(tool, reference, plain_out);
      const double fast = timed_run(tool, {}, fast_out);
      const double lanes = timed_run(tool, lanes_only, lanes_out);
      if (fast_out != plain_out || lanes_out != plain_out) {
        std::fprintf(stderr, "%s: output differs from the plain reference\n", tool.name.c_str());
        return 1;
      }
      plain_s.push_back(plain);
      fast_s.push_back(fast);
      lanes_s.push_back(lanes);
      ratio.push_back(plain / fast);
      lanes_ratio.push_back(plain / lanes);
      std::printf(
          "%-10s run %d: plain 1 thread %.2f s, lanes 1 thread %.2f s (x%.2f), all cores %.3f s (x%.1f)\n",
          tool.name.c_str(), r + 1, plain, lanes, plain / lanes, fast, plain / fast);
      std::fflush(stdout);
    }
    std::printf(
        "%-10s median: plain 1 thread %.2f s, lanes 1 thread %.2f s (x%.2f), all cores %.3f s (x%.1f)\n",
        tool.name.c_str(), median(plain_s), median(lanes_s), median(lanes_ratio), median(fast_s),
        median(ratio));
  }
  return 0;
}
