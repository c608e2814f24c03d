// The Hann taper over the span of a series and the weighted moments that the
// line search needs from it.
#pragma once

#include "spectral/fit_series.hpp"
#include "spectral/window_cache.hpp"

namespace spectral {

struct SeriesMoments {
  double vm = 0;  // weighted mean, sum of w_i x_i
  double S2 = 0;  // weighted mean square, sum of w_i x_i^2
};

// Fills weight, weighted_value and weighted_mean of the first series.count
// samples from the values x: w_i = 1 + cos(((t_i - t_mid) 2 pi) / span),
// 2 at the centre and 0 at both ends (the Hann window, twice the raised
// cosine; Harris 1978, Proc. IEEE 66, 51), then divided by their sum.
// Cost: n cosines, O(n). Order fixed: see EXACTNESS.
SeriesMoments apply_window(FitSeries& series, const double* x, double t_mid, double span);

// apply_window with the weights from `cache` where they are the same,
// else formed as there and kept: the same bits either way.
SeriesMoments apply_window(FitSeries& series, const double* x, double t_mid, double span, WindowCache& cache);

}  // namespace spectral
