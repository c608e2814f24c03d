#include "grid_cce.hpp"

#include "screened_grid_cce.hpp"

namespace spectral {

void fit_grid_cce(const FitSeries& series, FitScratch& scratch, const ScanGrid& grid, std::span<double> cce) {
  for (std::int32_t k = 0; k < grid.points; ++k) {
    if (grid_point_skipped(grid, k)) continue;
    cce[static_cast<std::size_t>(k)] = fit_cce(fosyl(series, grid_frequency(grid, k), scratch), grid);
  }
}

GridFitCount grid_cce(const FitSeries& series, FitScratch& scratch, const ScanGrid& grid,
                      const GridScanOptions& options, ScreenWorkspace& screen, std::span<double> cce) {
  GridFitCount count;
  if (options.method == GridMethod::screened && grid.points >= options.min_screened_length &&
      screened_grid_cce(series, scratch, grid, screen, cce, count)) {
    return count;
  }
  fit_grid_cce(series, scratch, grid, cce);
  for (std::int32_t k = 0; k < grid.points; ++k) count.grid_fits += grid_point_skipped(grid, k) ? 0 : 1;
  return count;
}

}  // namespace spectral
