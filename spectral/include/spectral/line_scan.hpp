// The frequency scan of one object's series: a grid of n frequencies from 0
// to the Nyquist frequency, the CCE of the sinusoid fit at each, a strict
// three-point peak test, parabolic refinement of each peak (the vertex of the
// parabola through three points, as in parabolic interpolation; Press et al.,
// Numerical Recipes, Brent's method) and acceptance.
// Cost: the CCE at n grid points, one O(n) fit each, so O(n^2) per object;
// the walk itself is O(n) plus one fit per peak.
//
// The scan's decisions live here; how the CCE values at the grid points are
// obtained lives apart (grid_cce.hpp), so that a faster way of getting the
// same values can take its place.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "spectral/fosyl.hpp"

namespace spectral {

struct ScanGrid {
  std::int32_t points = 0;  // n grid points f_k = k * step, k = 0..n-1
  double step = 0;          // grid step, Nyquist frequency / (n - 1)
  double low_cut = 0;       // frequencies below it (in magnitude) are not fitted
  double vm = 0;            // weighted mean of the series
  double var = 0;           // weighted variance of the series
};

// One accepted line: the refined frequency and the fit there.
struct SpectralLine {
  double frequency = 0;  // cycles per time unit
  double cce = 0;        // fraction of the weighted variance explained
  double constant = 0;   // A of the fit
  double amplitude = 0;  // sqrt(B*B + C*C) of the fit
};

inline double grid_frequency(const ScanGrid& grid, std::int32_t k) {
  return static_cast<double>(k) * grid.step;
}

// The lowest frequencies (always f = 0, where the fit is singular) are
// skipped: no fit is made there.
inline bool grid_point_skipped(const ScanGrid& grid, std::int32_t k) {
  return grid.low_cut > std::fabs(grid_frequency(grid, k));
}

// CCE = (Q - vm^2) / var of the fit at frequency f.
inline double fit_cce(const FitResult& fit, const ScanGrid& grid) {
  return (fit.Q - grid.vm * grid.vm) / grid.var;
}

inline constexpr double cce_floor = 1e-12;        // a grid CCE below it counts as it
inline constexpr double peak_threshold = 0.005;   // a candidate peak must exceed it
inline constexpr double accept_threshold = 0.01;  // refined CCE needed for a line

// Walks the grid in increasing frequency with the CCE values of the grid
// points and calls `candidate(fp)` with the refined frequency of every
// candidate peak, lowest first.
template <class Candidate>
void scan_candidates(const ScanGrid& grid, std::span<const double> cce, Candidate&& candidate) {
  // CCE and frequency of the two previous grid points.
  double c1 = 0, f1 = 0;  // point k - 1
  double c2 = 0, f2 = 0;  // point k - 2
  for (std::int32_t k = 0; k < grid.points; ++k) {
    const double fk = grid_frequency(grid, k);
    double ck;
    if (grid_point_skipped(grid, k)) {
      ck = c1;
    } else {
      ck = cce[static_cast<std::size_t>(k)];
      if (ck < cce_floor) ck = cce_floor;
      if (c1 > ck && c1 > c2 && c1 > peak_threshold) {
        // Vertex of the parabola through (f2, c2), (f1, c1), (fk, ck); order
        // fixed: see EXACTNESS.
        const double R = (c1 - c2) / (ck - c1);
        const double fp = 0.5 * (R * (fk * fk - f1 * f1) - (f1 * f1 - f2 * f2)) / (R * (fk - f1) - (f1 - f2));
        candidate(fp);
      }
      c2 = c1;
    }
    if (k == grid.points - 1) break;
    c1 = ck;
    f2 = f1;
    f1 = fk;
  }
}

// The line of a candidate at fp from its fit, if its CCE is accepted.
inline void take_line(const ScanGrid& grid, double fp, const FitResult& fit, std::vector<SpectralLine>& lines) {
  const double cp = fit_cce(fit, grid);
  if (cp >= accept_threshold) lines.push_back({fp, cp, fit.A, std::sqrt(fit.B * fit.B + fit.C * fit.C)});
}

// Walks the grid in increasing frequency with the CCE values of the grid
// points and appends the accepted lines to `lines`, lowest frequency first.
// `fit_at(f)` gives the fit at a refined frequency (fosyl).
template <class FitAt>
void scan_lines(const ScanGrid& grid, std::span<const double> cce, FitAt&& fit_at,
                std::vector<SpectralLine>& lines) {
  scan_candidates(grid, cce, [&](double fp) { take_line(grid, fp, fit_at(fp), lines); });
}

}  // namespace spectral
