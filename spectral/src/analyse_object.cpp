#include "spectral/analyse_object.hpp"

#include <algorithm>
#include <limits>

#include "grid_cce.hpp"
#include "series_window.hpp"

namespace spectral {

namespace {

// Shortest series that is scanned: with the two end weights exactly 0, fewer
// samples leave the three-parameter fit no freedom and every CCE is noise.
constexpr std::int32_t min_scanned_length = 6;
// A variance at rounding level relative to the mean square (a constant
// series among them) has no lines to find.
constexpr double min_relative_variance = 1e-12;

}  // namespace

AnalysisWorkspace::AnalysisWorkspace(const SeriesHistory& history) {
  size_for(history, 1);
  report.lines.reserve(64);  // more only for a series with very many lines
}

void AnalysisWorkspace::size_for(const SeriesHistory& history, std::int32_t length) {
  const std::size_t needed = static_cast<std::size_t>(std::max(length, 1));
  if (needed <= x.size()) return;
  // Doubling, so that series of growing lengths cost a few reallocations,
  // but never past the epoch count.
  const std::size_t epochs = static_cast<std::size_t>(std::max(history.epochs, 1));
  const std::size_t capacity = std::max(needed, std::min(2 * x.size(), epochs));
  series.size_for(capacity);
  std::copy_n(history.time.begin(), std::min(capacity, history.time.size()), series.time.begin());
  scratch.size_for(capacity);
  x.assign(capacity, 0.0);
  cce.assign(capacity, 0.0);
}

const ObjectReport& analyse_object(const SeriesHistory& history, std::int32_t row, AnalysisWorkspace& work) {
  const std::int32_t n = history.series_length[static_cast<std::size_t>(row)];
  const double* t = history.time.data();
  ObjectReport& report = work.report;
  report.object = history.object_of_row[static_cast<std::size_t>(row)];
  report.length = n;
  report.lines.clear();
  report.fits = GridFitCount{};

  work.size_for(history, n);
  FitSeries& series = work.series;
  series.count = n;
  history.table.copy_row(row, n, work.x.data());

  // A row without records (its object listed again later in the first
  // epoch) has no span.
  const double span = n >= 1 ? t[n - 1] - t[0] : std::numeric_limits<double>::quiet_NaN();
  report.line_width = 2 / span;
  report.nyquist = 0.5 / (t[1] - t[0]);
  const double step = report.nyquist / static_cast<double>(n - 1);
  const double t_mid = t[0] + 0.5 * span;
  report.frequency_error = step / 10;

  SeriesMoments moments;
  if (n >= 1) moments = apply_window(series, work.x.data(), t_mid, span, work.window);
  const double var = moments.S2 - moments.vm * moments.vm;

  const ScanGrid grid{n, step, report.line_width / 100, moments.vm, var};
  const bool scanned = n >= min_scanned_length && var > min_relative_variance * moments.S2;
  if (scanned) {
    report.fits = grid_cce(series, work.scratch, grid, work.scan, work.screen, work.cce);
    // The refined frequencies depend on the grid values alone: the walk of
    // the grid collects them, then their fits are made four to a pass.
    work.refined_frequency.clear();
    scan_candidates(grid, work.cce, [&](double fp) { work.refined_frequency.push_back(fp); });
    const std::size_t candidates = work.refined_frequency.size();
    work.refined_fit.resize(candidates);
    fosyl_many(series, work.refined_frequency, work.refined_fit, work.scratch);
    for (std::size_t j = 0; j < candidates; ++j)
      take_line(grid, work.refined_frequency[j], work.refined_fit[j], report.lines);
    report.fits.refined_fits = static_cast<std::int32_t>(candidates);
  }
  return report;
}

}  // namespace spectral
