// The CCE of the sinusoid fit at every grid point that the scan does not
// skip, one fosyl per point.
#pragma once

#include <span>

#include "spectral/fit_series.hpp"
#include "spectral/fosyl.hpp"
#include "spectral/grid_scan.hpp"
#include "spectral/line_scan.hpp"

namespace spectral {

// Fills cce[k] = (Q - vm^2) / var of the fit at f_k for every grid point
// that is not skipped; skipped points are left as they are. Returns the
// number of fits made.
std::int32_t fit_grid_cce(const FitSeries& series, FitScratch& scratch, const ScanGrid& grid,
                          std::span<double> cce);

// The same values where a decision may depend on them, by the chosen method:
// the screened scan falls back to fit_grid_cce where its screen does not
// apply (short or irregular series, non-finite data).
GridFitCount grid_cce(const FitSeries& series, FitScratch& scratch, const ScanGrid& grid,
                      const GridScanOptions& options, ScreenWorkspace& screen, std::span<double> cce);

}  // namespace spectral
