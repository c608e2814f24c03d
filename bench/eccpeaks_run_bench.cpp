// eccpeaks on a full-capacity history against the plain reference for
// reading it: the bare parse (bare_history_parse.hpp: the file mapped, every
// number converted with fast_float, h formed, nothing checked or kept) on
// the same cores. Each repetition times, back to back, the bare parse, the
// line search's loading of the history (both passes, into the series table)
// and a whole eccpeaks run, and reports the two ratios to the bare parse;
// the medians are printed last. The machine may be shared: the ratios are
// what counts.
//
// Usage: eccpeaks_run_bench history [repetitions (3)] [cores (all)]
//   history  an orbit history, e.g. made by make_full_history (4100 objects
//            x 5100 epochs, about 1.7 GB); read through the page cache
//   cores    the run is pinned to the first `cores` processors
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bare_history_parse.hpp"
#include "spectral/load_history.hpp"
#include "spectral/series_value.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// Pins this process (and what it starts) to the first `cores` processors
// it may use; returns how many it has.
int pin_to(int cores) {
  cpu_set_t have;
  CPU_ZERO(&have);
  sched_getaffinity(0, sizeof have, &have);
  if (cores <= 0) return CPU_COUNT(&have);
  cpu_set_t want;
  CPU_ZERO(&want);
  int taken = 0;
  for (int c = 0; c < CPU_SETSIZE && taken < cores; ++c)
    if (CPU_ISSET(c, &have)) {
      CPU_SET(c, &want);
      ++taken;
    }
  sched_setaffinity(0, sizeof want, &want);
  return taken;
}

// One eccpeaks run in `dir` (orbitas.sal a link to the history), its
// console to /dev/null; the seconds it took.
double eccpeaks_run(const fs::path& dir, int threads) {
  fs::remove(dir / "eccpeaks.sal");
  fs::remove(dir / "eccpeaks.det");
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("OMP_NUM_THREADS=", 0) != 0) env.emplace_back(*e);
  env.push_back("OMP_NUM_THREADS=" + std::to_string(threads));
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string exe = std::string(SUITE_BIN_DIR) + "/eccpeaks";
  char name[] = "eccpeaks";
  char* argv[] = {name, nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const fs::path here = fs::current_path();
  fs::current_path(dir);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int status = 0;
  if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data()) != 0 ||
      waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s did not run\n", exe.c_str());
    std::exit(1);
  }
  const double s = seconds_since(start);
  fs::current_path(here);
  posix_spawn_file_actions_destroy(&actions);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s history [repetitions] [cores]\n", argv[0]);
    return 2;
  }
  const fs::path history = fs::absolute(argv[1]);
  const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const int threads = pin_to(argc > 3 ? std::atoi(argv[3]) : 0);
  omp_set_num_threads(threads);
  const fs::path dir = fs::temp_directory_path() / ("eccpeaks-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  fs::create_symlink(history, dir / "orbitas.sal");
  std::printf("%s, %d threads\n", history.c_str(), threads);
  std::vector<double> bare_s, load_s, run_s, load_ratio, run_ratio;
  for (int r = 0; r < repetitions; ++r) {
    auto start = std::chrono::steady_clock::now();
    const suite_bench::BareParse bare = suite_bench::bare_parse(history.c_str(), threads);
    const double b = seconds_since(start);

    fs::current_path(dir);
    start = std::chrono::steady_clock::now();
    {
      text_layer::TextLayer io(text_layer::Dialect::wide);
      spectral::SeriesHistory series;
      spectral::load_history(io, spectral::eccentricity_h, series, threads);
      if (series.epochs != bare.epochs) std::fprintf(stderr, "the loading read another history\n");
    }
    const double l = seconds_since(start);
    const double e = eccpeaks_run(dir, threads);

    bare_s.push_back(b);
    load_s.push_back(l);
    run_s.push_back(e);
    load_ratio.push_back(l / b);
    run_ratio.push_back(e / b);
    std::printf("run %d: bare parse %.3f s, loading %.3f s (x%.2f), eccpeaks %.3f s (x%.2f)\n", r + 1, b, l,
                l / b, e, e / b);
    std::fflush(stdout);
  }
  std::printf("median: bare parse %.3f s, loading %.3f s (x%.2f), eccpeaks %.3f s (x%.2f)\n", median(bare_s),
              median(load_s), median(load_ratio), median(run_s), median(run_ratio));
  fs::remove_all(dir);
  return 0;
}
