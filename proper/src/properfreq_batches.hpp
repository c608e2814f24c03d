// properfreq over a history whose tables would not fit in the memory
// budget: one pass sets the records aside (the same reads, errors and
// report as the whole loading), then the objects are analysed batch after
// batch of rows, their results kept in row order for the two tables. In a
// run shared among processes, each analyses its own rows and the first
// gathers every result.
#pragma once

#include <cstdint>
#include <vector>

#include "proper/proper_elements.hpp"
#include "proper/properfreq_run.hpp"
#include "spectral/process_share.hpp"
#include "text/text_layer.hpp"

namespace proper {

// Whether the history's tables, with the threads' workspaces, would take
// more than `budget` bytes (0: no limit).
bool properfreq_needs_batches(std::uint64_t budget, int threads, const spectral::ProcessLink* link);

struct BatchedResults {
  std::vector<ProperElements> results;  // every row's, in row order
  std::int64_t skipped_records = 0;     // records of objects not in the first epoch
  bool write = true;                    // false in the processes after the first of a shared run
};

BatchedResults analyse_in_batches(text_layer::TextLayer& io, std::uint64_t budget, const ProperOptions& options,
                                  int threads, const RunProgress& progress, const spectral::ProcessLink* link);

}  // namespace proper
