#include "proper/analyse_objects.hpp"

#include <omp.h>

#include <mutex>

#include "threads/team_failure.hpp"

namespace proper {

std::vector<ProperElements> analyse_objects(const ProperHistory& history, const ProperOptions& options,
                                            int threads, const std::function<void(long done)>& finished) {
  const auto rows = static_cast<std::int32_t>(history.object_of_row.size());
  std::vector<ProperElements> results(static_cast<std::size_t>(rows));
  std::mutex lock;  // over `done` and `finished`
  long done = 0;
  threads::TeamFailure failure;
#pragma omp parallel num_threads(threads > 0 ? threads : omp_get_max_threads())
  {
    AnalysisWorkspace ws;
#pragma omp for schedule(dynamic, 1)
    for (std::int32_t r = 0; r < rows; ++r) {
      if (failure.failed()) continue;  // the run ends with the first failure
      failure.guard([&] {
        results[static_cast<std::size_t>(r)] = analyse_proper(history, r, options, ws);
        std::lock_guard<std::mutex> hold(lock);
        ++done;
        if (finished) finished(done);
      });
    }
  }
  failure.rethrow_if_failed();
  return results;
}

}  // namespace proper
