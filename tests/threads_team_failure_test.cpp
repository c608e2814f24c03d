// The first failure of a thread team carried out of it: nothing thrown
// without one; exactly one of the thrown exceptions, whole, after the team;
// the others see the failure and can stop.
#include "threads/team_failure.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <atomic>
#include <stdexcept>
#include <string>

namespace {

struct Case {
  const char* name;
  int threads;
  int failing_items;  // items 0 .. failing_items-1 throw
};

class TeamFailureCase : public ::testing::TestWithParam<Case> {};

TEST_P(TeamFailureCase, CarriesOneFailureOut) {
  const Case c = GetParam();
  constexpr int items = 200;
  threads::TeamFailure failure;
  std::atomic<int> ran{0}, thrown{0};
#pragma omp parallel for num_threads(c.threads) schedule(dynamic)
  for (int k = 0; k < items; ++k) {
    if (failure.failed()) continue;
    failure.guard([&] {
      ran.fetch_add(1);
      if (k < c.failing_items) {
        thrown.fetch_add(1);
        throw std::runtime_error("item " + std::to_string(k));
      }
    });
  }
  if (c.failing_items == 0) {
    EXPECT_FALSE(failure.failed());
    EXPECT_NO_THROW(failure.rethrow_if_failed());
    EXPECT_EQ(ran.load(), items);
    return;
  }
  EXPECT_TRUE(failure.failed());
  EXPECT_GE(thrown.load(), 1);
  try {
    failure.rethrow_if_failed();
    ADD_FAILURE() << "nothing thrown";
  } catch (const std::runtime_error& e) {
    const std::string what = e.what();
    ASSERT_EQ(what.rfind("item ", 0), 0u);
    EXPECT_LT(std::stoi(what.substr(5)), c.failing_items);
  }
  // Thrown again each time it is asked: the failure stays.
  EXPECT_THROW(failure.rethrow_if_failed(), std::runtime_error);
}

INSTANTIATE_TEST_SUITE_P(Teams, TeamFailureCase,
                         ::testing::Values(Case{"none_one_thread", 1, 0}, Case{"none_four", 4, 0},
                                           Case{"first_item_one_thread", 1, 1}, Case{"first_item_four", 4, 1},
                                           Case{"every_item_four", 4, 200}, Case{"half_eight", 8, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

// One thread's failure stops the others at their next look.
TEST(TeamFailure, OthersSeeTheFailure) {
  threads::TeamFailure failure;
  std::atomic<bool> thrown{false};
#pragma omp parallel num_threads(4)
  {
    if (omp_get_thread_num() == 0) {
      EXPECT_FALSE(failure.guard([&] {
        thrown.store(true);
        throw std::logic_error("stop");
      }));
    }
    while (!thrown.load()) {
    }
    while (!failure.failed()) {
    }
  }
  EXPECT_THROW(failure.rethrow_if_failed(), std::logic_error);
}

}  // namespace
