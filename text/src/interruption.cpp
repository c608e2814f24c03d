#include "interruption.hpp"

#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "text/text_layer.hpp"

namespace text_layer::interruption {

namespace {

// free: no change under way; changing: the main thread is in a UnitChange;
// ending: a handler writes out and ends the run; deferred: a signal came
// during a change, which ends the run when it is over.
enum Gate : int { free_gate, changing, ending, deferred };

std::atomic<int> gate{free_gate};
std::atomic<int> deferred_signal{0};
TextLayer* active = nullptr;
int depth = 0;  // the main thread's nesting of UnitChange
struct sigaction previous_int, previous_term;
bool installed_int = false, installed_term = false;

static_assert(std::atomic<int>::is_always_lock_free, "the gate is used from a signal handler");

[[noreturn]] void end_run(int signal) {
  if (active) active->write_out_all_for_signal();
  ::_exit(128 + signal);
}

void on_signal(int signal) {
  for (;;) {
    int g = gate.load();
    if (g == free_gate) {
      if (gate.compare_exchange_weak(g, ending)) end_run(signal);
    } else if (g == changing) {
      deferred_signal.store(signal);
      if (gate.compare_exchange_weak(g, deferred)) return;
    } else {
      return;  // the run is already ending
    }
  }
}

bool take(int signal, struct sigaction& previous) {
  struct sigaction now {};
  if (::sigaction(signal, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) return false;
  struct sigaction mine {};
  mine.sa_handler = on_signal;
  sigemptyset(&mine.sa_mask);
  mine.sa_flags = SA_RESTART;
  return ::sigaction(signal, &mine, &previous) == 0;
}

}  // namespace

void install(TextLayer& layer) noexcept {
  active = &layer;
  installed_int = take(SIGINT, previous_int);
  installed_term = take(SIGTERM, previous_term);
}

void remove() noexcept {
  if (installed_int) ::sigaction(SIGINT, &previous_int, nullptr);
  if (installed_term) ::sigaction(SIGTERM, &previous_term, nullptr);
  installed_int = installed_term = false;
  active = nullptr;
}

UnitChange::UnitChange() noexcept {
  if (depth++ > 0) return;
  for (;;) {
    int g = free_gate;
    if (gate.compare_exchange_weak(g, changing)) return;
    if (g == ending) {
      // Another thread's handler is writing out and ending the run.
      for (;;) ::pause();
    }
  }
}

UnitChange::~UnitChange() {
  if (--depth > 0) return;
  int g = changing;
  if (!gate.compare_exchange_strong(g, free_gate)) end_run(deferred_signal.load());
}

}  // namespace text_layer::interruption
