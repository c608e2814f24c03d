#include "grid_cce.hpp"

#include "screened_grid_cce.hpp"

namespace spectral {

std::int32_t fit_grid_cce(const FitSeries& series, FitScratch& scratch, const ScanGrid& grid,
                          std::span<double> cce) {
  std::int32_t fits = 0;
  for (std::int32_t k = 0; k < grid.points; ++k) {
    if (grid_point_skipped(grid, k)) continue;
    cce[static_cast<std::size_t>(k)] = fit_cce(fosyl(series, grid_frequency(grid, k), scratch), grid);
    ++fits;
  }
  return fits;
}

GridFitCount grid_cce(const FitSeries& series, FitScratch& scratch, const ScanGrid& grid,
                      const GridScanOptions& options, ScreenWorkspace& screen, std::span<double> cce) {
  GridFitCount count;
  if (options.method == GridMethod::screened && grid.points >= options.min_screened_length &&
      screened_grid_cce(series, scratch, grid, screen, cce, count)) {
    return count;
  }
  count.grid_fits = fit_grid_cce(series, scratch, grid, cce);
  return count;
}

}  // namespace spectral
