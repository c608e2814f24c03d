// A team of threads kept for a whole run of many short parallel steps (one
// double sum per driftcurve step, some tenths of a millisecond on every
// core). A step hands out small items from one counter; it is complete when
// every item is done, not when every thread has arrived, so a worker that
// the system has not scheduled holds no one up: the calling thread takes the
// items itself. Between steps the workers spin for a few tens of
// microseconds (the serial part of a step) and then sleep until the next;
// where the caller's last gap between steps was longer than that (the
// machine busy, the caller preempted), they and the caller sleep at once.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace secular {

class StepTeam {
 public:
  // `threads` counts the calling thread: threads - 1 workers (none for 1).
  explicit StepTeam(int threads);
  ~StepTeam();
  StepTeam(const StepTeam&) = delete;
  StepTeam& operator=(const StepTeam&) = delete;

  int threads() const { return static_cast<int>(workers_.size()) + 1; }

  // Calls item(k) once for every k in [0, items), on the calling thread and
  // the workers, and returns when all are done. `item` must not throw.
  void run(int items, const std::function<void(int)>& item);

 private:
  void worker_loop();
  void take_items(std::uint32_t generation);

  std::vector<std::thread> workers_;
  // The step being handed out: its generation, item count and next item.
  std::atomic<std::uint64_t> ticket_{0};
  std::atomic<std::uint32_t> generation_{0};  // waited on by sleeping workers
  std::atomic<int> sleeping_{0};
  std::atomic<int> done_{0};  // items finished in this step
  std::atomic<bool> main_waiting_{false};
  const std::function<void(int)>* item_ = nullptr;
  std::atomic<bool> stop_{false};
  // When the last step returned to the caller, and whether the workers
  // spin before they sleep (the caller's gap between steps was short).
  std::chrono::steady_clock::time_point returned_at_{};
  std::atomic<bool> spin_workers_{true};
};

// Threads worth a step of `inverse_distances` inverse distances: enough that
// each has at least some tenths of a millisecond of work, at most
// `available`.
int threads_for_step(long inverse_distances, int available);

}  // namespace secular
