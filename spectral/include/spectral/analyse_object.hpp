// The analysis of one row of the history: its grid, window and moments, the
// frequency scan and the accepted lines. No I/O: the program writes the
// report it returns.
#pragma once

#include <cstdint>
#include <vector>

#include "spectral/fit_series.hpp"
#include "spectral/fosyl.hpp"
#include "spectral/grid_scan.hpp"
#include "spectral/line_scan.hpp"
#include "spectral/series_history.hpp"
#include "spectral/window_cache.hpp"

namespace spectral {

struct ObjectReport {
  std::int32_t object = 0;          // object number
  std::int32_t length = 0;          // n, samples in the series
  double frequency_error = 0;       // grid step / 10
  double line_width = 0;            // 2 / T
  double nyquist = 0;               // 0.5 / (t_2 - t_1), first two epochs of the file
  std::vector<SpectralLine> lines;  // accepted lines, lowest frequency first
  GridFitCount fits;                // how the grid was scanned (not written)
};

// Everything the analysis of one object writes, one per thread, refilled
// per object. Its tables grow to the longest series analysed with it, not
// to the history's epoch count: epochs after every record (however many)
// cost them nothing.
struct AnalysisWorkspace {
  FitSeries series;  // time holds the first epoch times, as many as the tables hold
  FitScratch scratch;
  std::vector<double> x;    // the series of the object being analysed
  std::vector<double> cce;  // CCE per grid point
  ObjectReport report;
  GridScanOptions scan;    // direct or screened grid values (the same lines)
  ScreenWorkspace screen;  // the screen's buffers
  WindowCache window;      // the latest window's weights
  std::vector<double> refined_frequency;  // the object's refined peaks, and their fits
  std::vector<FitResult> refined_fit;

  explicit AnalysisWorkspace(const SeriesHistory& history);
  // Grows the tables to hold series of `length` samples of `history`.
  void size_for(const SeriesHistory& history, std::int32_t length);
};

// Analyses row `row` into work.report. Nothing is carried over from an
// earlier object.
const ObjectReport& analyse_object(const SeriesHistory& history, std::int32_t row, AnalysisWorkspace& work);

}  // namespace spectral
