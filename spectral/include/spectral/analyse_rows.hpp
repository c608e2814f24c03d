// Every row of the history analysed, rows spread over threads, the reports
// handed on in row order. The order of the reports, and so every file the
// program writes from them, is that of one thread; each row's analysis is
// the same whichever thread makes it.
#pragma once

#include <cstdint>
#include <functional>

#include "spectral/analyse_object.hpp"
#include "spectral/series_history.hpp"

namespace spectral {

struct RowOutput {
  // Called for row r once the rows before it have been finished, before its
  // report is handed on (the console names the object there).
  std::function<void(std::int32_t row)> start;
  // Called with the report of each row, in row order.
  std::function<void(const ObjectReport& report)> finish;
};

// Analyses rows 0..rows-1 on `threads` threads (1, or a history of fewer
// than 4096 samples in all: one after the other on the calling thread,
// nothing in parallel). `start` and `finish` run only on
// the calling thread, in the order start(0), finish(0), start(1), ...; an
// exception from either stops the run after the rows already finished and
// is rethrown here, so that what was written before it is what one thread
// would have written.
void analyse_rows(const SeriesHistory& history, int threads, const RowOutput& output);

}  // namespace spectral
