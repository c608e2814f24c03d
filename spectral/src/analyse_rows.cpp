#include "spectral/analyse_rows.hpp"

#include <omp.h>

#include <atomic>
#include <memory>
#include <vector>

#include "threads/team_failure.hpp"

namespace spectral {

namespace {

// Rows x epochs below which the rows are analysed one after the other.
constexpr std::int64_t min_parallel_samples = 4096;

void analyse_one_after_another(const SeriesHistory& history, std::int32_t rows, const RowOutput& output) {
  AnalysisWorkspace work(history);
  for (std::int32_t row = 0; row < rows; ++row) {
    output.start(row);
    output.finish(analyse_object(history, row, work));
  }
}

}  // namespace

void analyse_rows(const SeriesHistory& history, int threads, const RowOutput& output) {
  const auto rows = static_cast<std::int32_t>(history.object_of_row.size());
  // A small history is analysed on this thread alone: threads would not
  // pay, and their stacks need memory a small run may not have.
  const bool small = static_cast<std::int64_t>(rows) * history.epochs < min_parallel_samples;
  if (threads <= 1 || rows <= 1 || small) {
    analyse_one_after_another(history, rows, output);
    return;
  }

  // Reports wait here until every row before them has been handed on.
  std::vector<ObjectReport> done(static_cast<std::size_t>(rows));
  std::unique_ptr<std::atomic<bool>[]> ready(new std::atomic<bool>[static_cast<std::size_t>(rows)]);
  for (std::int32_t r = 0; r < rows; ++r) ready[r].store(false, std::memory_order_relaxed);
  std::atomic<std::int32_t> next_row{0};
  threads::TeamFailure failure;

  // Touched by the calling thread (thread 0 of the team) only.
  std::int32_t handed_on = 0;
  bool started = false;
  auto hand_on_ready_rows = [&] {
    failure.guard([&] {
      while (handed_on < rows && !failure.failed()) {
        if (!started) {
          output.start(handed_on);
          started = true;
        }
        if (!ready[handed_on].load(std::memory_order_acquire)) return;
        output.finish(done[static_cast<std::size_t>(handed_on)]);
        done[static_cast<std::size_t>(handed_on)] = ObjectReport{};
        ++handed_on;
        started = false;
      }
    });
  };

#pragma omp parallel num_threads(threads)
  {
    const bool writer = omp_get_thread_num() == 0;
    failure.guard([&] {
      AnalysisWorkspace work(history);
      if (writer) hand_on_ready_rows();
      for (;;) {
        if (failure.failed()) break;
        const std::int32_t row = next_row.fetch_add(1, std::memory_order_relaxed);
        if (row >= rows) break;
        done[static_cast<std::size_t>(row)] = analyse_object(history, row, work);
        ready[row].store(true, std::memory_order_release);
        if (writer) hand_on_ready_rows();
      }
    });
  }
  // Past the end of the team every report is ready.
  hand_on_ready_rows();
  failure.rethrow_if_failed();
}

}  // namespace spectral
