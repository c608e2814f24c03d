#include "screened_grid_cce.hpp"

#include <algorithm>
#include <limits>

#include "fft_screen.hpp"

namespace spectral {

namespace {

// The value an entry of the scan's state can hold: the constant 0 it starts
// with, or a grid point's CCE after the floor.
constexpr std::int32_t start_value = -1;

struct Interval {
  double lo, hi;
};

}  // namespace

ScreenWorkspace::ScreenWorkspace() = default;
ScreenWorkspace::~ScreenWorkspace() = default;
ScreenWorkspace::ScreenWorkspace(ScreenWorkspace&&) noexcept = default;
ScreenWorkspace& ScreenWorkspace::operator=(ScreenWorkspace&&) noexcept = default;

ScreenWorkspace::Buffers& ScreenWorkspace::buffers() {
  if (!buffers_) buffers_ = std::make_unique<Buffers>();
  return *buffers_;
}

bool screened_grid_cce(const FitSeries& series, FitScratch& scratch, const ScanGrid& grid,
                       ScreenWorkspace& workspace, std::span<double> cce, GridFitCount& count) {
  ScreenWorkspace::Buffers& buf = workspace.buffers();
  if (!screen_grid(series, grid, buf)) return false;
  const double* est = buf.estimate.data();
  const double* bound = buf.bound.data();
  unsigned char* exact = buf.exact.data();
  const std::int32_t n = grid.points;
  std::fill(exact, exact + n, 0);

  constexpr double inf = std::numeric_limits<double>::infinity();
  auto interval = [&](std::int32_t source) -> Interval {
    if (source == start_value) return {0.0, 0.0};
    const double c = est[source], b = bound[source];
    if (!std::isfinite(c) || !std::isfinite(b)) return {-inf, inf};
    return {std::max(c - b, cce_floor), std::max(c + b, cce_floor)};
  };

  // The scan's state machine (scan_lines) on where each value comes from.
  std::int32_t from1 = start_value, from2 = start_value;  // points k - 1 and k - 2
  for (std::int32_t k = 0; k < n; ++k) {
    std::int32_t from_k;
    if (grid_point_skipped(grid, k)) {
      from_k = from1;
    } else {
      from_k = k;
      // The threshold first: most points fail it.
      const Interval c1 = interval(from1);
      if (c1.hi > peak_threshold && c1.hi > interval(k).lo && c1.hi > interval(from2).lo) {
        exact[k] = 1;
        if (from1 != start_value) exact[from1] = 1;
        if (from2 != start_value) exact[from2] = 1;
      }
      from2 = from1;
    }
    if (k == n - 1) break;
    from1 = from_k;
  }

  // The exact fits, four frequencies to a pass where the lanes run.
  buf.exact_points.clear();
  buf.exact_frequency.clear();
  for (std::int32_t k = 0; k < n; ++k) {
    if (grid_point_skipped(grid, k)) continue;
    if (exact[k]) {
      buf.exact_points.push_back(k);
      buf.exact_frequency.push_back(grid_frequency(grid, k));
    } else {
      cce[static_cast<std::size_t>(k)] = est[k];
    }
  }
  buf.exact_fit.resize(buf.exact_points.size());
  fosyl_many(series, buf.exact_frequency, buf.exact_fit, scratch);
  for (std::size_t j = 0; j < buf.exact_points.size(); ++j)
    cce[static_cast<std::size_t>(buf.exact_points[j])] = fit_cce(buf.exact_fit[j], grid);
  count.grid_fits = static_cast<std::int32_t>(buf.exact_points.size());
  count.screened = true;
  return true;
}

}  // namespace spectral
