#include "series_window.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "lanes/library_sincos.hpp"

namespace spectral {

namespace {

// The taper's weights w_i / W of the first n samples into w.
void window_weights(const FitSeries& series, std::int32_t n, double t_mid, double span, double* w) {
  const double two_pi = series.two_pi;
  const double* t = series.time.data();
  // The taper's angles, their cosines in vector lanes (the library's cos
  // bits), then the weights and their sum in index order.
  for (std::int32_t i = 0; i < n; ++i) w[i] = ((t[i] - t_mid) * two_pi) / span;
  lanes::library_cosine(w, w, n);
  double W = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    w[i] = 1 + w[i];
    W += w[i];
  }
  for (std::int32_t i = 0; i < n; ++i) w[i] = w[i] / W;
}

SeriesMoments weighted_moments(FitSeries& series, const double* x) {
  const std::int32_t n = series.count;
  const double* w = series.weight.data();
  double* y = series.weighted_value.data();
  SeriesMoments m;
  for (std::int32_t i = 0; i < n; ++i) {
    y[i] = w[i] * x[i];
    m.vm += y[i];
    m.S2 += w[i] * (x[i] * x[i]);
  }
  series.weighted_mean = m.vm;
  return m;
}

bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

}  // namespace

SeriesMoments apply_window(FitSeries& series, const double* x, double t_mid, double span) {
  window_weights(series, series.count, t_mid, span, series.weight.data());
  return weighted_moments(series, x);
}

SeriesMoments apply_window(FitSeries& series, const double* x, double t_mid, double span, WindowCache& cache) {
  const std::int32_t n = series.count;
  const auto count = static_cast<std::size_t>(n);
  const double* t = series.time.data();
  const bool same = cache.count == n && n > 0 && same_bits(cache.t_mid, t_mid) && same_bits(cache.span, span) &&
                    same_bits(cache.two_pi, series.two_pi) && cache.time.size() == count &&
                    std::memcmp(cache.time.data(), t, sizeof(double) * count) == 0;
  if (same) {
    std::copy_n(cache.weight.data(), count, series.weight.data());
  } else {
    window_weights(series, n, t_mid, span, series.weight.data());
    cache.count = n;
    cache.t_mid = t_mid;
    cache.span = span;
    cache.two_pi = series.two_pi;
    cache.time.assign(t, t + n);
    cache.weight.assign(series.weight.data(), series.weight.data() + n);
  }
  return weighted_moments(series, x);
}

}  // namespace spectral
