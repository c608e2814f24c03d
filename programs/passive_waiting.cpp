// Threads that have nothing to do sleep, in every program, by default.
//
// GCC's OpenMP runtime lets a waiting thread (at a barrier, or between two
// parallel regions) spin some 300 000 turns before it sleeps. On a machine
// whose cores are busy with other work the spinning threads take the time
// the thread they wait for needs, and a run on every core ends slower than
// on one. The runtime reads its waiting policy from the environment once,
// when it is loaded, before any code of the program runs; so a program
// started without OMP_WAIT_POLICY and GOMP_SPINCOUNT starts itself once
// more, at once, with OMP_WAIT_POLICY=passive. A policy the user has set is
// kept as it is.
//
// Linked into every program (not into the libraries): a function placed in
// the program's start-up list, run after the runtime's own start-up and
// before anything of the program's.
#include <sys/auxv.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

// Valgrind runs the program inside its own process image: there
// /proc/self/exe is valgrind's tool, not the program.
bool under_valgrind() {
  const char* preload = std::getenv("LD_PRELOAD");
  return preload != nullptr && std::strstr(preload, "vgpreload") != nullptr;
}

// The kernel started this program file itself, with its loader, so that
// /proc/self/exe is the program. Started as "ld.so PROGRAM", the loader is
// the file the kernel started, and the loader's address (AT_BASE) is 0.
bool started_by_the_kernel() { return getauxval(AT_BASE) != 0; }

void start_again_waiting_passively(int, char** argv, char**) {
  if (std::getenv("OMP_WAIT_POLICY") != nullptr || std::getenv("GOMP_SPINCOUNT") != nullptr) return;
  if (argv == nullptr || under_valgrind() || !started_by_the_kernel()) return;
  if (::setenv("OMP_WAIT_POLICY", "passive", 1) != 0) return;
  ::execv("/proc/self/exe", argv);
  // Not started again (no /proc, say): the runtime's own waiting, as before.
  ::unsetenv("OMP_WAIT_POLICY");
}

// The C library calls the functions of this list with argc, argv and envp.
__attribute__((section(".init_array.00101"), used)) void (*const passive_waiting)(int, char**, char**) =
    start_again_waiting_passively;

}  // namespace
