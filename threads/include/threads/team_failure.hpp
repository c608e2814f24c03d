// The first exception thrown on any thread of a team, carried out of the
// parallel region and thrown again on the calling thread once the team has
// ended. An exception may not leave a parallel region itself: the thread
// runtime would end the program without its report.
#pragma once

#include <atomic>
#include <exception>
#include <mutex>
#include <utility>

namespace threads {

class TeamFailure {
 public:
  // Runs `work` on the calling thread; keeps its exception if it is the
  // team's first. False when `work` threw.
  template <class Work>
  bool guard(Work&& work) noexcept {
    try {
      std::forward<Work>(work)();
      return true;
    } catch (...) {
      keep(std::current_exception());
      return false;
    }
  }

  // True once some thread's work has thrown: the others may stop early.
  bool failed() const noexcept { return failed_.load(std::memory_order_acquire); }

  // After the team: throws the first failure again, if there was one.
  void rethrow_if_failed() const {
    if (first_) std::rethrow_exception(first_);
  }

 private:
  void keep(std::exception_ptr e) noexcept {
    std::lock_guard<std::mutex> hold(lock_);
    if (!first_) first_ = std::move(e);
    failed_.store(true, std::memory_order_release);
  }

  std::mutex lock_;
  std::exception_ptr first_;
  std::atomic<bool> failed_{false};
};

}  // namespace threads
