// How many threads a program's teams take, settled once before the run:
// the --threads value, else OMP_NUM_THREADS, else one per core, and fewer,
// down to one, when the system cannot start that many (an address-space
// limit, a limit of processes): the thread runtime would otherwise end the
// program with its own message the moment a team fails to start.
#pragma once

#include <optional>
#include <string_view>

namespace programs {

// The most threads a team takes (also the range of --threads).
inline constexpr int max_team_threads = 4096;

// Settles the team size and makes it the thread runtime's default. With
// `requested` 0 the size is OMP_NUM_THREADS's, else one per core. When the
// user asked for a count (--threads, OMP_NUM_THREADS) and fewer threads can
// be started, a notice "<program>: ..." says so on standard error. Returns
// the team size, or the exit status 1 after the refusal of an
// OMP_NUM_THREADS above max_team_threads.
struct TeamSize {
  int threads = 1;
  std::optional<int> exit_status;
};
TeamSize size_thread_runtime(std::string_view program, int requested = 0);

}  // namespace programs
