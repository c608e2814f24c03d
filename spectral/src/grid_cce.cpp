#include "grid_cce.hpp"

namespace spectral {

void fit_grid_cce(const FitSeries& series, FitScratch& scratch, const ScanGrid& grid,
                  std::span<double> cce) {
  for (std::int32_t k = 0; k < grid.points; ++k) {
    if (grid_point_skipped(grid, k)) continue;
    cce[static_cast<std::size_t>(k)] = fit_cce(fosyl(series, grid_frequency(grid, k), scratch), grid);
  }
}

}  // namespace spectral
