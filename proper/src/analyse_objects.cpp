#include "proper/analyse_objects.hpp"

#include <omp.h>

#include <atomic>
#include <exception>
#include <mutex>

namespace proper {

std::vector<ProperElements> analyse_objects(const ProperHistory& history, const ProperOptions& options,
                                            int threads, const std::function<void(long done)>& finished) {
  const auto rows = static_cast<std::int32_t>(history.object_of_row.size());
  std::vector<ProperElements> results(static_cast<std::size_t>(rows));
  std::mutex lock;  // over `done`, `finished` and `failure`
  long done = 0;
  std::exception_ptr failure;
  std::atomic<bool> failed{false};
#pragma omp parallel num_threads(threads > 0 ? threads : omp_get_max_threads())
  {
    AnalysisWorkspace ws;
#pragma omp for schedule(dynamic, 1)
    for (std::int32_t r = 0; r < rows; ++r) {
      if (failed.load(std::memory_order_relaxed)) continue;
      try {
        results[static_cast<std::size_t>(r)] = analyse_proper(history, r, options, ws);
        std::lock_guard<std::mutex> hold(lock);
        ++done;
        if (finished) finished(done);
      } catch (...) {
        std::lock_guard<std::mutex> hold(lock);
        if (!failure) failure = std::current_exception();
        failed.store(true, std::memory_order_relaxed);
      }
    }
  }
  if (failure) std::rethrow_exception(failure);
  return results;
}

}  // namespace proper
