// The heavy programs (driftcurve, levelgrid, eccpeaks) on a quiet machine and
// on one whose every core is already busy: the bench starts one CPU-bound
// loop per core for the second half and ends them after it. Each repetition
// runs the program on one thread (OMP_NUM_THREADS=1) and as a user starts it
// (no thread setting: all cores, waiting threads asleep) back to back, and
// reports the default run's speed-up over the one-thread run; medians of the
// repetitions last. With --spinning a third run keeps the thread runtime's
// own spinning waits (GOMP_SPINCOUNT=300000, what the programs did before
// they chose to sleep). Every run's files and console must be those of the
// one-thread run. The machine may be shared: the ratios measured side by
// side are what counts, not the absolute times.
//
// Usage: busy_machine_bench [--spinning] [repetitions (3)] [driftcurve|levelgrid|eccpeaks]...
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "generated_input.hpp"
#include "secular_run_inputs.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using suite_bench::median;
using suite_bench::planets4;
using suite_bench::planets8;

struct Program {
  std::string name;
  std::string input_name, input;  // empty input: the history made below
};

std::vector<Program> programs() {
  return {{"driftcurve", "driftcurve.ent",
           std::string("masa central\n1.0\ncuerpo (1) Ceres\n2.7691 0.0760 10.594 80.305 153.902\n"
                       "numero de planetas\n8\nplanetas\n") +
               planets8 + "paso (anios) y numero de pasos\n100.0 400\n"},
          // |K| below sqrt(1 - 0.99^2): every block holds all 100 eccentricities.
          {"levelgrid", "levelgrid.ent",
           std::string("cuerpo\n2.5 0.1 85.0 30.0 75.0\nnumero de planetas\n4\nplanetas\n") + planets4},
          {"eccpeaks", "orbitas.sal", ""}};
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Starts `argv` with the bench's environment less every thread and path
// setting, plus `settings`; its console into `console` (if not empty).
int spawn_and_wait(const std::vector<std::string>& argv, const std::vector<std::string>& settings,
                   const fs::path& console) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    if (entry.starts_with("OMP_") || entry.starts_with("GOMP_") || entry.starts_with("SUITE_SUM_PATH=")) continue;
    env.push_back(entry);
  }
  env.insert(env.end(), settings.begin(), settings.end());
  std::vector<char*> envp, args;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> a = argv;
  for (auto& s : a) args.push_back(s.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, console.empty() ? "/dev/null" : console.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  int status = 0;
  const bool ok = posix_spawn(&pid, a[0].c_str(), &actions, nullptr, args.data(), envp.data()) == 0 &&
                  waitpid(pid, &status, 0) == pid;
  posix_spawn_file_actions_destroy(&actions);
  return ok && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One run in `dir` (which holds the input): seconds, and every file it left.
double timed_run(const Program& p, const fs::path& dir, const std::vector<std::string>& settings,
                 std::map<std::string, std::string>& left) {
  const suite_bench::InDirectory here(dir);
  const auto start = std::chrono::steady_clock::now();
  const int status = spawn_and_wait({std::string(SUITE_BIN_DIR) + "/" + p.name}, settings, "console.txt");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (status != 0) {
    std::fprintf(stderr, "%s did not run (status %d)\n", p.name.c_str(), status);
    std::exit(1);
  }
  left.clear();
  for (const auto& f : fs::directory_iterator(dir)) {
    const std::string name = f.path().filename().string();
    if (name == p.input_name) continue;
    left[name] = slurp(f.path());
    fs::remove(f.path());
  }
  return seconds;
}

// One CPU-bound loop per core, for as long as the object lives.
class BusyCores {
 public:
  explicit BusyCores(long cores) {
    for (long k = 0; k < cores; ++k) {
      const pid_t pid = fork();
      if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the bench
        volatile double x = 1.0;
        for (;;) x = x * 1.0000001 + 1e-9;
      }
      if (pid > 0) loops_.push_back(pid);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // every loop running
  }
  ~BusyCores() {
    for (const pid_t pid : loops_) kill(pid, SIGKILL);
    for (const pid_t pid : loops_) waitpid(pid, nullptr, 0);
  }
  BusyCores(const BusyCores&) = delete;
  BusyCores& operator=(const BusyCores&) = delete;

 private:
  std::vector<pid_t> loops_;
};

struct Ratios {
  double quiet = 0, busy = 0, quiet_spin = 0, busy_spin = 0;
};

double measure(const Program& p, const fs::path& dir, int repetitions, bool spinning, const char* machine,
               double& spin_ratio) {
  std::vector<double> one_s, all_s, spin_s, ratio, spin_r;
  for (int r = 0; r < repetitions; ++r) {
    std::map<std::string, std::string> one_left, all_left, spin_left;
    const double one = timed_run(p, dir, {"OMP_NUM_THREADS=1"}, one_left);
    const double all = timed_run(p, dir, {}, all_left);
    if (all_left != one_left) {
      std::fprintf(stderr, "%s: the default run's files differ from one thread's\n", p.name.c_str());
      std::exit(1);
    }
    one_s.push_back(one);
    all_s.push_back(all);
    ratio.push_back(one / all);
    std::printf("%-10s %-6s run %d: one thread %.2f s, default %.3f s (x%.2f)", p.name.c_str(), machine, r + 1,
                one, all, one / all);
    if (spinning) {
      const double spin = timed_run(p, dir, {"GOMP_SPINCOUNT=300000"}, spin_left);
      if (spin_left != one_left) {
        std::fprintf(stderr, "%s: the spinning run's files differ from one thread's\n", p.name.c_str());
        std::exit(1);
      }
      spin_s.push_back(spin);
      spin_r.push_back(one / spin);
      std::printf(", spinning waits %.3f s (x%.2f)", spin, one / spin);
    }
    std::printf("\n");
    std::fflush(stdout);
  }
  std::printf("%-10s %-6s median: one thread %.2f s, default %.3f s (x%.2f)", p.name.c_str(), machine,
              median(one_s), median(all_s), median(ratio));
  if (spinning) std::printf(", spinning waits %.3f s (x%.2f)", median(spin_s), median(spin_r));
  std::printf("\n");
  spin_ratio = spinning ? median(spin_r) : 0;
  return median(ratio);
}

}  // namespace

int main(int argc, char** argv) {
  bool spinning = false;
  int repetitions = 3;
  std::vector<std::string> wanted;
  for (int k = 1; k < argc; ++k) {
    const std::string a = argv[k];
    if (a == "--spinning")
      spinning = true;
    else if (!a.empty() && a.find_first_not_of("0123456789") == std::string::npos)
      repetitions = std::max(1, std::atoi(a.c_str()));
    else
      wanted.push_back(a);
  }
  const long cores = sysconf(_SC_NPROCESSORS_ONLN);
  std::printf("cores: %ld\n", cores);
  std::vector<Program> chosen;
  for (const Program& p : programs())
    if (wanted.empty() || std::find(wanted.begin(), wanted.end(), p.name) != wanted.end()) chosen.push_back(p);

  // Each program's input in a directory of its own, made once.
  std::vector<std::unique_ptr<suite_bench::GeneratedInput>> inputs;
  for (const Program& p : chosen) {
    inputs.push_back(std::make_unique<suite_bench::GeneratedInput>("busy-bench", [&](const fs::path& dir) {
      if (!p.input.empty()) {
        std::ofstream(dir / p.input_name, std::ios::binary) << p.input;
      } else if (spawn_and_wait({std::string(SUITE_BENCH_DIR) + "/make_full_history",
                                 (dir / p.input_name).string(), "1000", "2000"},
                                {}, {}) != 0) {
        std::fprintf(stderr, "the history was not made\n");
        std::exit(1);
      }
      return fs::file_size(dir / p.input_name);
    }));
  }

  std::vector<Ratios> ratios(chosen.size());
  std::printf("quiet machine (the others' load as it is)\n");
  for (std::size_t k = 0; k < chosen.size(); ++k)
    ratios[k].quiet = measure(chosen[k], inputs[k]->dir(), repetitions, spinning, "quiet", ratios[k].quiet_spin);
  {
    std::printf("every core busy: %ld CPU-bound loops\n", cores);
    const BusyCores busy(cores);
    for (std::size_t k = 0; k < chosen.size(); ++k)
      ratios[k].busy = measure(chosen[k], inputs[k]->dir(), repetitions, spinning, "busy", ratios[k].busy_spin);
  }
  std::printf("\ndefault run against one thread (medians of %d):\n", repetitions);
  for (std::size_t k = 0; k < chosen.size(); ++k) {
    std::printf("%-10s quiet x%.2f, every core busy x%.2f", chosen[k].name.c_str(), ratios[k].quiet,
                ratios[k].busy);
    if (spinning)
      std::printf("   (spinning waits: quiet x%.2f, busy x%.2f)", ratios[k].quiet_spin, ratios[k].busy_spin);
    std::printf("\n");
  }
  return 0;
}
