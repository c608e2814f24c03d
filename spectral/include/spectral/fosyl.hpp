// Weighted least-squares fit of A + B cos(2 pi f t) + C sin(2 pi f t) to a
// FitSeries at one trial frequency: the floating-mean sinusoid fit of the
// generalised Lomb-Scargle periodogram (Zechmeister & Kuerster 2009, A&A 496,
// 577), its 3x3 normal equations solved by Cramer's rule.
// Cost: per call n angle reductions and sincos, n terms of seven sums and n
// terms of Q; O(n).
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "spectral/fit_series.hpp"

namespace spectral {

struct FitResult {
  double A = 0;  // constant term
  double B = 0;  // cosine coefficient
  double C = 0;  // sine coefficient
  double Q = 0;  // sum of w_i m_i^2, the weighted mean square of the model
};

// cos and sin of the angles of the latest call, kept so that Q reuses them.
// Sized once (size_for sets the length, zero-filled); nothing is carried
// from one call to the next.
struct FitScratch {
  std::vector<double> cos_theta;
  std::vector<double> sin_theta;
  // The same for four fits at once (fosyl_many), four to a sample; sized
  // at its first use.
  std::vector<double> cos_four;
  std::vector<double> sin_four;

  explicit FitScratch(std::size_t capacity = 0) { size_for(capacity); }
  void size_for(std::size_t capacity) {
    cos_theta.assign(capacity, 0.0);
    sin_theta.assign(capacity, 0.0);
  }
};

// The fit at frequency f (cycles per time unit). The weights must sum to 1:
// the normal equations put 1 in place of their sum. The 3x3 system is solved
// by Cramer's rule without a test of the determinant, so a singular
// frequency (f = 0) gives non-finite coefficients. Order fixed: see EXACTNESS.
FitResult fosyl(const FitSeries& series, double f, FitScratch& scratch);

// out[j] = fosyl(series, f[j], scratch) for every j, bit for bit, four
// frequencies to one pass over the series where the vector lanes run
// (fit_lanes.hpp), else one call after another. f and out of one size.
void fosyl_many(const FitSeries& series, std::span<const double> f, std::span<FitResult> out, FitScratch& scratch);

// Whether fosyl_many takes the four-lane pass for this series.
bool fit_lanes_taken(const FitSeries& series);

}  // namespace spectral
