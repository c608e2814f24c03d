#include "thread_runtime.hpp"

#include <omp.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace programs {

namespace {

void put_stderr(const std::string& text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const ssize_t n = ::write(STDERR_FILENO, text.data() + at, text.size() - at);
    if (n <= 0) return;
    at += static_cast<std::size_t>(n);
  }
}

// The first count of OMP_NUM_THREADS ("8", or "8,2" for nested teams) as
// the runtime takes it: digits between blanks. Empty when unset or not a
// count the runtime takes (it then keeps its default, and so do we).
std::optional<std::uint64_t> asked_in_environment() {
  const char* text = std::getenv("OMP_NUM_THREADS");
  if (text == nullptr) return std::nullopt;
  std::string_view s(text);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  std::uint64_t n = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), n);
  if (r.ptr == s.data()) return std::nullopt;
  std::string_view rest(r.ptr, static_cast<std::size_t>(s.data() + s.size() - r.ptr));
  while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.front()))) rest.remove_prefix(1);
  if (!rest.empty() && rest.front() != ',') return std::nullopt;
  if (r.ec != std::errc() || n == 0) return std::nullopt;
  return n;
}

// The stack each of the runtime's threads gets: OMP_STACKSIZE or
// GOMP_STACKSIZE ("size", then B, K, M or G; kilobytes by default) as the
// runtime reads them, else the C library's default for new threads.
std::size_t thread_stack_bytes() {
  for (const char* name : {"OMP_STACKSIZE", "GOMP_STACKSIZE"}) {
    const char* text = std::getenv(name);
    if (text == nullptr) continue;
    std::string_view s(text);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    std::uint64_t n = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), n);
    if (r.ec != std::errc() || r.ptr == s.data()) continue;
    std::string_view rest(r.ptr, static_cast<std::size_t>(s.data() + s.size() - r.ptr));
    while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.front()))) rest.remove_prefix(1);
    int shift = 10;
    if (!rest.empty()) {
      switch (std::toupper(static_cast<unsigned char>(rest.front()))) {
        case 'B': shift = 0; break;
        case 'K': shift = 10; break;
        case 'M': shift = 20; break;
        case 'G': shift = 30; break;
        default: continue;
      }
      rest.remove_prefix(1);
      while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.front()))) rest.remove_prefix(1);
      if (!rest.empty()) continue;
    }
    if (n > (SIZE_MAX >> shift)) return SIZE_MAX;
    return static_cast<std::size_t>(n << shift);
  }
  pthread_attr_t attr;
  std::size_t size = 0;
  if (pthread_getattr_default_np(&attr) == 0) {
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
  }
  return size > 0 ? size : std::size_t{8} << 20;
}

void* wait_for_release(void* release) {
  while (sem_wait(static_cast<sem_t*>(release)) != 0) {
  }
  return nullptr;
}

// How many of `helpers` threads with stacks of `stack` bytes can live at
// once now: each is started on a stack of its own mapping (as the runtime's
// would be), all wait until the count is known, then they end and their
// stacks are given back.
int startable_helpers(int helpers, std::size_t stack) {
  struct Helper {
    pthread_t thread;
    void* stack;
  };
  std::vector<Helper> started;
  started.reserve(static_cast<std::size_t>(helpers));
  sem_t release;
  if (sem_init(&release, 0, 0) != 0) return 0;
  const long page = ::sysconf(_SC_PAGESIZE);
  const std::size_t size = std::max<std::size_t>(stack, static_cast<std::size_t>(PTHREAD_STACK_MIN)) +
                           static_cast<std::size_t>(page > 0 ? page : 4096);
  while (static_cast<int>(started.size()) < helpers) {
    void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (memory == MAP_FAILED) break;
    pthread_attr_t attr;
    bool ok = pthread_attr_init(&attr) == 0;
    pthread_t thread{};
    ok = ok && pthread_attr_setstack(&attr, memory, size) == 0 &&
         pthread_create(&thread, &attr, wait_for_release, &release) == 0;
    pthread_attr_destroy(&attr);
    if (!ok) {
      ::munmap(memory, size);
      break;
    }
    started.push_back({thread, memory});
  }
  for (std::size_t k = 0; k < started.size(); ++k) sem_post(&release);
  for (const Helper& h : started) {
    pthread_join(h.thread, nullptr);
    ::munmap(h.stack, size);
  }
  sem_destroy(&release);
  return static_cast<int>(started.size());
}

}  // namespace

TeamSize size_thread_runtime(std::string_view program, int requested) {
  TeamSize team;
  bool asked = requested > 0;
  int wanted = requested;
  if (!asked) {
    if (const auto n = asked_in_environment()) {
      if (*n > static_cast<std::uint64_t>(max_team_threads)) {
        put_stderr(std::string(program) + ": OMP_NUM_THREADS=" + std::getenv("OMP_NUM_THREADS") +
                   " asks for more threads than a run takes (1 to " + std::to_string(max_team_threads) +
                   ")\n");
        team.exit_status = 1;
        return team;
      }
      asked = true;
    }
    wanted = omp_get_max_threads();
  }
  wanted = std::clamp(wanted, 1, max_team_threads);
  // The runtime starts its threads when a team first needs them and ends the
  // program if it cannot, so the run takes no more than can be started now;
  // when that is fewer than wanted (the address space ran out, say), half of
  // them, so that the run's tables find room beside their stacks.
  const int helpers = wanted > 1 ? startable_helpers(wanted - 1, thread_stack_bytes()) : 0;
  team.threads = helpers == wanted - 1 ? wanted : 1 + helpers / 2;
  if (asked && team.threads < wanted)
    put_stderr(std::string(program) + ": " + std::to_string(wanted) + " threads asked for, " +
               std::to_string(helpers + 1) + " could be started: the run takes " +
               std::to_string(team.threads) + ", leaving memory to its tables\n");
  omp_set_num_threads(team.threads);
  return team;
}

}  // namespace programs
