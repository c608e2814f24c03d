#include "series_window.hpp"

#include <cmath>

#include "lanes/library_sincos.hpp"

namespace spectral {

SeriesMoments apply_window(FitSeries& series, const double* x, double t_mid, double span) {
  const std::int32_t n = series.count;
  const double two_pi = series.two_pi;
  const double* t = series.time.data();
  double* w = series.weight.data();
  double* y = series.weighted_value.data();

  // The taper's angles, their cosines in vector lanes (the library's cos
  // bits), then the weights and their sum in index order.
  for (std::int32_t i = 0; i < n; ++i) w[i] = ((t[i] - t_mid) * two_pi) / span;
  lanes::library_cosine(w, w, n);
  double W = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    w[i] = 1 + w[i];
    W += w[i];
  }
  SeriesMoments m;
  for (std::int32_t i = 0; i < n; ++i) {
    w[i] = w[i] / W;
    y[i] = w[i] * x[i];
    m.vm += y[i];
    m.S2 += w[i] * (x[i] * x[i]);
  }
  series.weighted_mean = m.vm;
  return m;
}

}  // namespace spectral
