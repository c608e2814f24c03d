// properfreq over a history whose tables would not fit in the memory
// budget: one pass sets the records aside (the same reads, errors and
// report as the whole loading), then the objects are analysed batch after
// batch of rows, each batch's results written to the two tables in row
// order as they come. In a run shared among processes, each analyses its
// own rows and the first writes every process's results in turn.
#pragma once

#include <cstdint>

#include "proper/proper_elements.hpp"
#include "proper/properfreq_run.hpp"
#include "spectral/process_share.hpp"
#include "text/text_layer.hpp"

namespace proper {

// Whether the history's tables, with the threads' workspaces, would take
// more than `budget` bytes (0: no limit); always for a shared run.
bool properfreq_needs_batches(std::uint64_t budget, int threads, const spectral::ProcessLink* link);

// The run from the reading of the history on: both tables written (by the
// first process) and the note of skipped records.
void run_properfreq_in_batches(text_layer::TextLayer& io, std::uint64_t budget, const ProperOptions& options,
                               int threads, const RunProgress& progress, const spectral::ProcessLink* link);

}  // namespace proper
