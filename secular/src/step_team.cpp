#include "secular/step_team.hpp"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <system_error>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace secular {

namespace {

using clock = std::chrono::steady_clock;

// How long a worker spins for the next step before it sleeps: about the
// serial part of a driftcurve step (its sums in order, the rates and the
// line), so that on a quiet machine the workers are awake when the next step
// comes, and on a busy one they give their core back soon. A user who asks
// the thread runtime for active waiting (OMP_WAIT_POLICY=active) gets
// workers that spin for a second.
std::chrono::microseconds spin_time() {
  const char* policy = std::getenv("OMP_WAIT_POLICY");
  const bool active = policy != nullptr && (std::strcmp(policy, "active") == 0 || std::strcmp(policy, "ACTIVE") == 0);
  return std::chrono::microseconds(active ? 1000000 : 50);
}

const std::chrono::microseconds spin_for = spin_time();

void relax() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#endif
}

// Each thread of a step should have at least this many inverse distances
// (some 0.1 to 0.25 ms on one core's vector lanes). Measured on 15 cores
// shared with other work (load 30 to 50): with one planet (800 000 per step)
// 4 threads gave 2.3 times one thread and 8 or 15 threads no more; with 8
// planets every thread still helps.
constexpr long distances_per_thread = 200000;

}  // namespace

int threads_for_step(long inverse_distances, int available) {
  const long worth = inverse_distances / distances_per_thread;
  if (worth < 1) return 1;
  return worth < available ? static_cast<int>(worth) : available;
}

StepTeam::StepTeam(int threads) {
  // Where the system makes fewer threads than asked (a limit on processes
  // or address space), the team is the threads it made.
  try {
    for (int t = 1; t < threads; ++t) workers_.emplace_back([this] { worker_loop(); });
  } catch (const std::system_error&) {
  }
}

StepTeam::~StepTeam() {
  stop_.store(true);
  generation_.fetch_add(1);
  generation_.notify_all();
  for (auto& h : workers_) h.join();
}

namespace {

// The ticket of a step: its generation, its item count and the next item,
// read and exchanged together so that a worker late for one step can
// neither take an item of the next nor count it against the wrong total.
constexpr std::uint64_t ticket_of(std::uint32_t generation, int items) {
  return static_cast<std::uint64_t>(generation) << 32 | static_cast<std::uint64_t>(items) << 16;
}
std::uint32_t generation_of(std::uint64_t t) { return static_cast<std::uint32_t>(t >> 32); }
int items_of(std::uint64_t t) { return static_cast<int>((t >> 16) & 0xffff); }
int next_of(std::uint64_t t) { return static_cast<int>(t & 0xffff); }

constexpr int max_items_per_run = 0xffff;

}  // namespace

void StepTeam::take_items(std::uint32_t generation) {
  std::uint64_t t = ticket_.load(std::memory_order_acquire);
  for (;;) {
    if (generation_of(t) != generation) return;
    const int k = next_of(t), items = items_of(t);
    if (k >= items) return;
    if (!ticket_.compare_exchange_weak(t, t + 1, std::memory_order_acq_rel, std::memory_order_acquire))
      continue;
    (*item_)(k);
    // Sequentially consistent with main_waiting_: either the caller sees
    // the count or this thread sees it waiting.
    if (done_.fetch_add(1) + 1 == items && main_waiting_.load()) done_.notify_one();
    t = ticket_.load(std::memory_order_acquire);
  }
}

void StepTeam::worker_loop() {
  std::uint32_t seen = 0;
  for (;;) {
    std::uint32_t g = generation_.load(std::memory_order_acquire);
    if (g == seen) {
      // Spinning only pays where the caller's last gap between steps fitted
      // in it; a longer gap (the caller preempted on a busy machine) would
      // only take the core from the caller.
      const auto until =
          clock::now() + (spin_workers_.load(std::memory_order_relaxed) ? spin_for : clock::duration{});
      while ((g = generation_.load(std::memory_order_acquire)) == seen && clock::now() < until) relax();
      while (g == seen) {
        sleeping_.fetch_add(1);  // before the wait checks the generation again
        generation_.wait(seen);
        sleeping_.fetch_sub(1);
        g = generation_.load(std::memory_order_acquire);
      }
    }
    seen = g;
    if (stop_.load()) return;
    take_items(g);
  }
}

void StepTeam::run(int items, const std::function<void(int)>& item) {
  if (items <= 0) return;
  if (workers_.empty()) {
    for (int k = 0; k < items; ++k) item(k);
    return;
  }
  if (items > max_items_per_run) {  // in parts that the ticket can count
    for (int first = 0; first < items; first += max_items_per_run) {
      const int n = items - first < max_items_per_run ? items - first : max_items_per_run;
      run(n, [&item, first](int k) { item(first + k); });
    }
    return;
  }
  const auto start = clock::now();
  spin_workers_.store(start - returned_at_ < spin_for, std::memory_order_relaxed);
  item_ = &item;
  done_.store(0, std::memory_order_relaxed);
  const std::uint32_t g = generation_.load(std::memory_order_relaxed) + 1;
  ticket_.store(ticket_of(g, items), std::memory_order_release);
  generation_.store(g);
  if (sleeping_.load() > 0) generation_.notify_all();
  take_items(g);
  // The items still in hand of workers: spin a little (on a quiet machine),
  // then sleep, leaving the core to a worker that the system preempted.
  const auto until =
      clock::now() + (spin_workers_.load(std::memory_order_relaxed) ? spin_for : clock::duration{});
  while (done_.load(std::memory_order_acquire) < items && clock::now() < until) relax();
  for (int d; (d = done_.load()) < items;) {
    main_waiting_.store(true);
    if (done_.load() == d) done_.wait(d);
    main_waiting_.store(false);
  }
  returned_at_ = clock::now();
}

}  // namespace secular
