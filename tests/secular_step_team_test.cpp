// The step team of driftcurve's step loop: every item of every step runs
// exactly once and the step returns only when all are done, on every thread
// count and with step sizes that change from step to step (a worker late
// for one step must not take an item of the next: found by ThreadSanitizer,
// which this file runs clean under); a worker held up inside an item (here
// made to sleep) delays only its own item, and workers that sleep between
// steps are woken by the next.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "secular/step_team.hpp"

namespace {

using secular::StepTeam;

TEST(StepTeam, EveryItemOnceAndAllDoneOnReturn) {
  for (int threads : {1, 2, 3, 8, 16}) {
    StepTeam team(threads);
    EXPECT_EQ(team.threads(), threads);
    std::vector<std::atomic<int>> ran(97);
    for (int step = 0; step < 300; ++step) {
      const int items = 1 + step % 97;
      for (int k = 0; k < items; ++k) ran[k].store(0);
      team.run(items, [&](int k) { ran[k].fetch_add(1); });
      for (int k = 0; k < items; ++k) ASSERT_EQ(ran[k].load(), 1) << threads << " threads, step " << step;
    }
  }
}

// More items than one hand-out counts are run in parts, each once.
TEST(StepTeam, ManyItems) {
  StepTeam team(4);
  std::vector<std::atomic<int>> ran(150000);
  team.run(150000, [&](int k) { ran[k].fetch_add(1); });
  for (std::size_t k = 0; k < ran.size(); ++k) ASSERT_EQ(ran[k].load(), 1) << k;
}

TEST(StepTeam, SlowItemsAndSleepingWorkers) {
  StepTeam team(4);
  std::atomic<long> sum{0};
  for (int step = 0; step < 5; ++step) {
    // Long enough between steps that the workers go to sleep.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    team.run(8, [&](int k) {
      if (k == 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      sum.fetch_add(k + 1);
    });
    EXPECT_EQ(sum.load(), 36L * (step + 1));
  }
  team.run(0, [&](int) { ADD_FAILURE() << "an item of an empty step"; });
}

TEST(StepTeam, ThreadsForAStepGrowWithItsWork) {
  EXPECT_EQ(secular::threads_for_step(0, 15), 1);
  EXPECT_EQ(secular::threads_for_step(800000, 15), 4);
  EXPECT_EQ(secular::threads_for_step(6400000, 15), 15);
  EXPECT_EQ(secular::threads_for_step(6400000, 1), 1);
}

}  // namespace
