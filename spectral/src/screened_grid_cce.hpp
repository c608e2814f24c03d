// The screened scan's grid values: the FFT screen's intervals replayed
// through the scan's state machine, an exact fosyl at the three points of
// every peak test that the intervals cannot rule out, the estimates
// elsewhere. A test left without exact fits is false for every value in its
// intervals, so the unchanged scan decides on this mixed array exactly as on
// the direct scan's values, and refines only from exact values.
#pragma once

#include <span>

#include "spectral/fit_series.hpp"
#include "spectral/fosyl.hpp"
#include "spectral/grid_scan.hpp"
#include "spectral/line_scan.hpp"

namespace spectral {

// Fills cce for the grid points that are not skipped and returns the count
// of exact fits; returns false (cce untouched) where the screen does not
// apply, and the caller scans directly.
bool screened_grid_cce(const FitSeries& series, FitScratch& scratch, const ScanGrid& grid,
                       ScreenWorkspace& workspace, std::span<double> cce, GridFitCount& count);

}  // namespace spectral
