// Every object of the history analysed, the objects spread over threads,
// each result in its own slot: the results, and so the tables written from
// them, are the same whatever the thread count. Cost: one analyse_proper
// per row.
#pragma once

#include <functional>
#include <vector>

#include "proper/proper_elements.hpp"

namespace proper {

// Analyses rows 0..rows-1 on `threads` threads (0: OpenMP's default) and
// returns their results in row order. `finished`, if given, is called one
// call at a time with the number of rows finished so far. The first
// exception of a row, or of `finished`, is rethrown here once the team has
// ended; the rows not yet started are then left alone.
std::vector<ProperElements> analyse_objects(const ProperHistory& history, const ProperOptions& options,
                                            int threads, const std::function<void(long done)>& finished = {});

}  // namespace proper
