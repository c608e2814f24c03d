// The line search over a history set aside by batches of rows: each batch
// loaded into a SeriesHistory of its own rows and analysed by analyse_rows,
// the batches in row order, so that the reports are handed on in row order
// exactly as from the whole table.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "spectral/analyse_object.hpp"
#include "spectral/batched_history.hpp"
#include "spectral/series_history.hpp"

namespace spectral {

struct BatchOutput {
  // As RowOutput's, with the batch's table: `row` is a row of `part`.
  std::function<void(const SeriesHistory& part, std::int32_t row)> start;
  std::function<void(const ObjectReport& report)> finish;
};

// What a row of the line search's tables costs (one series table).
inline constexpr RowCost series_row_cost{1, 0};

// Memory of the analysis besides the tables: each thread's workspace for
// series of `epochs` samples.
std::uint64_t line_search_workspace_bytes(std::int64_t epochs, int threads);

// The batches as `planner` gives them, each measured after its analysis.
void analyse_batches(const SpilledHistory& spilled, BatchPlanner& planner, int threads,
                     const BatchOutput& output);

}  // namespace spectral
