#include "fft_screen.hpp"

#include "screen_bound.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace spectral {

namespace {

using namespace screen_bound;

// Measured, not proven; kept generous (tests check it with a wide margin):
// FFTW's error per output component in units of u log2(L) ||x||_2 (measured
// below 1 for every length tried).
constexpr double fft_error_units = 16.0;
// Epochs further than this (in phase at the highest grid frequency) from the
// ideal grid take the direct scan; beyond taylor_phase the deviations enter
// the sums by Taylor terms, below it only the bounds. The Taylor series is
// cut where its remainder falls below taylor_remainder of the sums' scale
// (sum |x|: on the order of the FFT's own error, which is about
// u log2(L) ||x||_2, and each order costs an FFT per object).
constexpr double max_phase_deviation = 1.0;
constexpr double taylor_phase = 1e-7;
constexpr double taylor_remainder = 1e-15;
// The chirp transform's own error is some hundred times the FFT's (its
// filter's spectrum reaches about sqrt(n)): its series are cut where the
// remainder falls below a hundredth of that.
constexpr double chirp_taylor_remainder = 1e-13;
constexpr int max_taylor_orders = 24;

}  // namespace

void ScreenWorkspace::Buffers::size_for(int fft_length, int points, int orders) {
  const auto L = static_cast<std::size_t>(fft_length);
  if (fft_length > length) {
    weight_in.reset(fft_real_array(L));
    value_in.reset(fft_real_array(L));
    length = fft_length;
  }
  // Room for the bins of the FFT and for the chirp's 2n - 1 outputs.
  const std::size_t needed = std::max(static_cast<std::size_t>(length) / 2 + 1, 2 * static_cast<std::size_t>(points));
  if (needed > complex_count) {
    weight_out.clear();
    value_out.clear();
    complex_count = needed;
    weights.orders_done = -1;  // the weights' transforms are to be made again
    weights.sums_orders = -1;
  }
  while (static_cast<int>(weight_out.size()) <= orders) {
    weight_out.emplace_back(fft_complex_array(complex_count));
    value_out.emplace_back(fft_complex_array(complex_count));
  }
  const auto n = static_cast<std::size_t>(points);
  if (estimate.size() < n) {
    estimate.resize(n);
    bound.resize(n);
    exact.resize(n);
  }
}

namespace {

// sum_m (i beta)^m / m! conj(X_m), the sum over exp(+i psi_j + i beta d_j)
// from the forward FFTs X_m of x d^m (Horner), as (real, imaginary).
inline void taylor_sum(const std::vector<std::unique_ptr<fftw_complex, FftArrayFree>>& X, int orders,
                       std::int32_t index, bool mirrored, double beta, double& re, double& im) {
  // A mirrored index stands for L - index, whose conjugate is the term.
  const double sign = mirrored ? 1.0 : -1.0;
  re = X[static_cast<std::size_t>(orders)].get()[index][0];
  im = sign * X[static_cast<std::size_t>(orders)].get()[index][1];
  for (int m = orders - 1; m >= 0; --m) {
    const double b = beta / (m + 1);
    const double r = -im * b, i = re * b;
    re = r + X[static_cast<std::size_t>(m)].get()[index][0];
    im = i + sign * X[static_cast<std::size_t>(m)].get()[index][1];
  }
}

// The FFTs of x d^m into out[m], m = 0..orders: x is the first n values of
// `in`, zero-padded here to L, and is multiplied by d in place order by order.
void transform_orders(fftw_plan plan, double* in, std::int32_t n, int L, const double* dev, int orders,
                      const std::vector<std::unique_ptr<fftw_complex, FftArrayFree>>& out) {
  std::fill(in + n, in + L, 0.0);
  for (int m = 0; m <= orders; ++m) {
    if (m > 0) {
      for (std::int32_t j = 0; j < n; ++j) in[j] *= dev[j];
    }
    fftw_execute_dft_r2c(plan, in, out[static_cast<std::size_t>(m)].get());
  }
}

}  // namespace

namespace {

using WeightTerms = ScreenWorkspace::Buffers::WeightTerms;
using Transforms = std::vector<std::unique_ptr<fftw_complex, FftArrayFree>>;

// Phase 1: the screen needs at least 4 points, a finite grid and variance,
// and finite times, weights and values.
bool screen_applies(const FitSeries& series, const ScanGrid& grid) {
  const std::int32_t n = grid.points;
  const double df = grid.step;
  if (n < 4 || !std::isfinite(df) || df == 0 || !std::isfinite(grid.vm) || !(grid.var > 0) ||
      !std::isfinite(grid.var)) {
    return false;
  }
  const double* t = series.time.data();
  const double* w = series.weight.data();
  const double* y = series.weighted_value.data();
  for (std::int32_t j = 0; j < n; ++j) {
    if (!std::isfinite(t[j]) || !std::isfinite(w[j]) || !std::isfinite(y[j])) return false;
  }
  return true;
}

// The orders of a Taylor series in phases up to `phase` whose remainder
// falls below limit, and that remainder; false past
// max_taylor_orders.
bool orders_for(double phase, int& orders, double& remainder, double limit = taylor_remainder) {
  double term = phase;  // phase^(m + 1) / (m + 1)!
  orders = 1;
  for (;;) {
    term *= phase / (orders + 1);
    if (term / (1 - phase / (orders + 2)) <= limit) break;
    if (++orders > max_taylor_orders) return false;
  }
  remainder = term / (1 - phase / (orders + 2)) * bound_margin;
  return true;
}

// FFTW's cost of a real FFT of length L relative to others of about the
// same length (measured: FFTW_ESTIMATE plans, lengths near 10^4): the sum
// over L's prime factors of about log2 p for its own small transforms,
// about p for primes up to 128 and about 60 beyond (Rader's algorithm).
double fft_cost(int L) {
  double cost = 0;
  for (int p = 2; L > 1; ++p) {
    if (static_cast<long>(p) * p > L) p = L;
    while (L % p == 0) {
      cost += p <= 13 ? std::log2(static_cast<double>(p)) : p <= 128 ? p : 60.0;
      L /= p;
    }
  }
  return cost;
}

// The epochs' deviations' range about t_0 + j step (t_0 the first epoch).
void deviation_range(const double* t, std::int32_t n, long double step, long double& low, long double& high) {
  low = 0, high = 0;
  for (std::int32_t j = 0; j < n; ++j) {
    const long double e = (static_cast<long double>(t[j]) - t[0]) - static_cast<long double>(j) * step;
    low = std::min(low, e);
    high = std::max(high, e);
  }
}

// The ideal epochs t_0 + j Delta that the sums are taken on: a DFT of
// length L with Delta = 1 / (L df) exactly, so that f_k (t_0 + j Delta) =
// f_k t_0 + k j / L up to the rounding of f_k; or the chirp transform at
// Delta = beta / df for any beta.
struct IdealGrid {
  int fft_length = 0;  // L; 0 for the chirp
  bool chirp = false;
  long double beta = 0;
};

// The step is fitted to all epochs (least squares), L is the length next to
// 1 / (step df) that costs least (2 (n - 1) for equally spaced epochs), and
// t_0 later centres the deviations (half their range). So epochs jittered
// about a regular grid stay within their jitter and half a bin's drift,
// where a step taken from the first two epochs would let its error grow
// with j; where every length leaves a drift that needs Taylor terms, the
// chirp transform at the fitted step may cost less.
IdealGrid ideal_grid(const double* t, std::int32_t n, double df) {
  long double j_mean = (static_cast<long double>(n) - 1) / 2, t_mean = 0;
  for (std::int32_t j = 0; j < n; ++j) t_mean += static_cast<long double>(t[j]) - t[0];
  t_mean /= n;
  long double sjt = 0, sjj = 0;
  for (std::int32_t j = 0; j < n; ++j) {
    const long double dj = j - j_mean;
    sjt += dj * ((static_cast<long double>(t[j]) - t[0]) - t_mean);
    sjj += dj * dj;
  }
  const long double fitted = 1.0L / ((sjt / sjj) * df);  // FFT length, unrounded
  // Of the lengths next to the fitted one, the one whose FFTs cost least:
  // every Taylor order of the values costs an FFT per object, and FFTs of
  // lengths with large prime factors cost several times those of smooth
  // ones; a length further off leaves more drift, so more orders.
  const int regular_length = 2 * (n - 1);
  IdealGrid g;
  g.fft_length = regular_length;
  if (!(std::isfinite(static_cast<double>(fitted)) && fitted >= n + 2 && fitted <= 4.0L * regular_length - 2))
    return g;
  const int nearest = static_cast<int>(std::lround(static_cast<double>(fitted)));
  const double f_max = std::fabs(df) * (n - 1) * root_margin;
  double best = inf, best_theta = 0;
  for (const int candidate : {nearest, nearest - 1, nearest + 1, nearest - 2, nearest + 2}) {
    long double low, high;
    deviation_range(t, n, 1.0L / (static_cast<long double>(candidate) * df), low, high);
    const double theta = 2 * pi * f_max * static_cast<double>((high - low) / 2) * bound_margin;
    int orders = 0;
    double remainder = 0;
    if (!(theta <= max_phase_deviation) || (theta > taylor_phase && !orders_for(theta, orders, remainder)))
      continue;
    const double cost = (orders + 1) * fft_cost(candidate);
    if (cost < best) best = cost, best_theta = theta, g.fft_length = candidate;
  }
  // The chirp transform's deviations are the epochs' own scatter, without
  // the drift of a rounded length, at four real FFTs of a smooth length per
  // order.
  if (best_theta > taylor_phase || best == inf) {
    const long double beta = (sjt / sjj) * df;
    long double low, high;
    deviation_range(t, n, beta / df, low, high);
    const double theta = 2 * pi * f_max * static_cast<double>((high - low) / 2) * bound_margin;
    int orders = 0;
    double remainder = 0;
    if (std::isfinite(theta) && theta <= max_phase_deviation &&
        (theta <= taylor_phase || orders_for(theta, orders, remainder, chirp_taylor_remainder))) {
      const double cost = (orders + 1) * 4 * fft_cost(chirp_fft_length(n, n));
      if (cost < best) {
        g.chirp = true;
        g.beta = beta;
        g.fft_length = 0;
      }
    }
  }
  return g;
}

// Phase 2: what depends only on the epochs and the weights: the epochs'
// deviations from the ideal grid and the weight sums. Objects of one
// history mostly share their epochs and so their weights: these are kept
// from the object before.
const WeightTerms& epoch_terms(const FitSeries& series, const ScanGrid& grid, ScreenWorkspace::Buffers& buf) {
  const std::int32_t n = grid.points;
  const double df = grid.step;
  const double* t = series.time.data();
  const double* w = series.weight.data();
  WeightTerms& wt = buf.weights;
  const std::size_t bytes = sizeof(double) * static_cast<std::size_t>(n);
  const bool same_weights =
      wt.points == n && wt.step == df && wt.time.size() == static_cast<std::size_t>(n) &&
      buf.length >= wt.fft_length && std::memcmp(wt.time.data(), t, bytes) == 0 &&
      std::memcmp(wt.weight.data(), w, bytes) == 0;
  if (same_weights) return wt;
  wt.points = 0;
  const IdealGrid ideal = ideal_grid(t, n, df);
  const bool chirp = ideal.chirp;
  const long double chirp_beta = ideal.beta;
  const int L = ideal.fft_length;
  wt.chirp = chirp;
  wt.beta = chirp_beta;
  wt.fft_length = L;
  const long double delta = chirp ? chirp_beta / df : 1.0L / (static_cast<long double>(L) * df);
  double dev_max = 0, t_max = 0;
  wt.deviation.resize(static_cast<std::size_t>(n));
  long double e_low, e_high;
  deviation_range(t, n, delta, e_low, e_high);
  const long double centre = (e_low + e_high) / 2;
  for (std::int32_t j = 0; j < n; ++j) {
    const long double d =
        ((static_cast<long double>(t[j]) - t[0]) - static_cast<long double>(j) * delta) - centre;
    wt.deviation[static_cast<std::size_t>(j)] = static_cast<double>(d);
    dev_max = std::max(dev_max, static_cast<double>(std::fabs(d)));
    t_max = std::max(t_max, std::fabs(t[j]));
  }
  // The long double deviations are good to a few of its roundings; the
  // rounded ones within u more.
  const double dev_rounding =
      static_cast<double>(8 * u_ld * (t_max + n * std::fabs(delta) + std::fabs(centre)));
  wt.dev_error = dev_rounding + 2 * u * dev_max;
  wt.dev_max = dev_max * rounding_margin + dev_rounding;
  wt.t_max = t_max;
  long double weight_sum = 0;
  double w_sq = 0, w_abs = 0;
  for (std::int32_t j = 0; j < n; ++j) {
    weight_sum += w[j];
    w_sq += w[j] * w[j];
    w_abs += std::fabs(w[j]);
  }
  wt.w_abs = w_abs * rounding_margin;
  wt.weight_sum = weight_sum;
  wt.w_sq = w_sq;
  wt.orders_done = -1;
  wt.sums_orders = -1;
  wt.time.assign(t, t + n);
  wt.weight.assign(w, w + n);
  wt.step = df;
  wt.points = n;
  return wt;
}

// How far the epochs' deviations reach in phase, and how many Taylor terms
// carry them.
struct TaylorTerms {
  double f_max = 0;      // highest grid frequency, bounded
  double theta = 0;      // largest phase deviation at f_max
  int orders = 0;        // Taylor orders beyond 0, of the weights' sums (at twice the phase)
  double remainder = 0;  // of their Taylor series, relative to sum |x|
  int value_orders = 0;  // of the values' sums (at the phase), at most orders
  double value_remainder = 0;
};


// Phase 3: the Taylor orders the deviations need; false where they reach
// too far (the direct scan then).
bool taylor_terms(const ScanGrid& grid, const WeightTerms& wt, TaylorTerms& tt) {
  tt.f_max = std::fabs(grid.step) * (grid.points - 1) * root_margin;
  tt.theta = 2 * pi * tt.f_max * wt.dev_max * bound_margin;
  const double theta = tt.theta;
  if (!(theta <= max_phase_deviation)) return false;
  // The weights' sums take the angles at twice the grid frequency (the
  // squared sums), the values' sums at the grid frequency.
  if (theta > taylor_phase) {
    const double limit = wt.chirp ? chirp_taylor_remainder : taylor_remainder;
    if (!orders_for(2 * theta, tt.orders, tt.remainder, limit)) return false;
    if (!orders_for(theta, tt.value_orders, tt.value_remainder, limit)) return false;
  }
  return true;
}

// Magnitudes of the centred values that the error terms need.
struct ValueSums {
  double y_abs = 0, yc_abs = 0, yc_sq = 0;
};

// Phase 4: the FFTs of the weights (kept for the next object with the same
// ones) and of the centred values, each times d^m for every Taylor order.
ValueSums transform_series(const FitSeries& series, const ScanGrid& grid, WeightTerms& wt, int orders,
                           int value_orders, ScreenWorkspace::Buffers& buf) {
  const std::int32_t n = grid.points;
  const int L = wt.fft_length;
  const double* w = series.weight.data();
  const double* y = series.weighted_value.data();
  const double vm = grid.vm;
  const double* dev = wt.deviation.data();
  ValueSums v;
  if (wt.chirp) {
    // The chirp transforms, sized for the weights' 2n - 1 sums and the
    // values' n; their plans go with the weights.
    buf.size_for(chirp_fft_length(n, 2 * n - 1), n, orders);
    if (wt.orders_done < orders) {
      make_chirp_plan(buf.chirp_weights, n, 2 * n - 1, wt.beta);
      make_chirp_plan(buf.chirp_values, n, n, wt.beta);
      double* win = buf.weight_in.get();
      for (std::int32_t j = 0; j < n; ++j) win[j] = w[j];
      for (int m = 0; m <= orders; ++m) {
        if (m > 0) {
          for (std::int32_t j = 0; j < n; ++j) win[j] *= dev[j];
        }
        chirp_transform(buf.chirp_weights, win, buf.weight_out[static_cast<std::size_t>(m)].get());
      }
      wt.orders_done = orders;
    }
  } else {
    buf.size_for(L, n, orders);
    if (wt.orders_done < orders) {
      double* win = buf.weight_in.get();
      for (std::int32_t j = 0; j < n; ++j) win[j] = w[j];
      transform_orders(real_forward_plan(L), win, n, L, dev, orders, buf.weight_out);
      wt.orders_done = orders;
    }
  }
  double* yin = buf.value_in.get();
  for (std::int32_t j = 0; j < n; ++j) {
    v.y_abs += std::fabs(y[j]);
    // The centred value, y_j - vm w_j, to long double then rounded once.
    const double yc = static_cast<double>(static_cast<long double>(y[j]) -
                                          static_cast<long double>(vm) * static_cast<long double>(w[j]));
    yin[j] = yc;
    v.yc_abs += std::fabs(yc);
    v.yc_sq += yc * yc;
  }
  if (wt.chirp) {
    for (int m = 0; m <= value_orders; ++m) {
      if (m > 0) {
        for (std::int32_t j = 0; j < n; ++j) yin[j] *= dev[j];
      }
      chirp_transform(buf.chirp_values, yin, buf.value_out[static_cast<std::size_t>(m)].get());
    }
  } else {
    transform_orders(real_forward_plan(L), yin, n, L, dev, value_orders, buf.value_out);
  }
  return v;
}

// Phase 5: the per-object error terms: the FFTs' errors, the weight sum's
// distance from 1, the deviations left after the Taylor terms.
ObjectTerms object_terms(const ScanGrid& grid, const WeightTerms& wt, const TaylorTerms& tt, const ValueSums& v,
                         const ScreenWorkspace::Buffers& buf) {
  const std::int32_t n = grid.points;
  const int L = wt.fft_length;
  const double vm = grid.vm;
  const long double weight_sum = wt.weight_sum;
  ObjectTerms o;
  o.n = n;
  // 2 (n - 1) beta, beta = 1 / L for a DFT length.
  o.grid_ratio = wt.chirp ? 2.0 * (n - 1) * std::fabs(static_cast<double>(wt.beta)) * rounding_margin
                 : L == 2 * (n - 1) ? 1.0
                                    : 2.0 * (n - 1) / L;
  o.W = static_cast<double>(weight_sum);
  o.W_err = static_cast<double>(n * u_ld) * o.W;  // of the long double sum
  o.w_minus_1_signed = static_cast<double>(weight_sum - 1.0L);
  o.w_minus_1 = std::fabs(o.w_minus_1_signed) + o.W_err;
  const double log_L = std::log2(static_cast<double>(L)) + 1;
  // FFT error (or the chirp transform's), the rounding of the centred
  // values, and their long double error.
  o.e_fw = wt.chirp ? chirp_error(buf.chirp_weights, std::sqrt(wt.w_sq), wt.w_abs, fft_error_units) * bound_margin
                    : fft_error_units * u * log_L * std::sqrt(wt.w_sq) * bound_margin;
  const double e_fft_y = wt.chirp ? chirp_error(buf.chirp_values, std::sqrt(v.yc_sq), v.yc_abs, fft_error_units)
                                  : fft_error_units * u * log_L * std::sqrt(v.yc_sq);
  double e_fy = e_fft_y * bound_margin + u * v.yc_abs * bound_margin +
                static_cast<double>(2 * u_ld) * (v.y_abs + std::fabs(vm) * o.W);
  o.dev_max = wt.dev_max;
  if (tt.orders > 0) {
    // Every order's FFT error and the roundings of x d^m and of the Horner
    // sum, each order weighted by theta^m / m! (at most e^(2 theta) in all),
    // and the series' remainder. The sums then follow the rounded
    // deviations; what is left of the epochs' deviation is their rounding,
    // and that of 2 pi f_k.
    const double grow = std::exp(2 * tt.theta) * bound_margin;
    o.e_fw = grow * (o.e_fw + (4 * tt.orders + 8) * u * o.W) + tt.remainder * o.W;
    e_fy = grow * (e_fy + (4 * tt.value_orders + 8) * u * v.yc_abs) + tt.value_remainder * v.yc_abs;
    o.dev_max = wt.dev_error + 4 * u * wt.dev_max;
  }
  o.dz = std::sqrt(2.0) * e_fy;  // on the vector (z1, z2)
  o.y_abs = v.y_abs;
  o.vm_abs = std::fabs(vm);
  o.var = grid.var;
  o.t_max = wt.t_max;
  return o;
}

// A DFT bin of length L as the real FFT holds it: its index up to L / 2,
// and whether it stands for the mirror L - index (the conjugate); with the
// chirp (L = 0), output m itself.
struct Bin {
  std::int32_t index;
  bool mirrored;
};
inline Bin bin_of(std::int32_t m, int L) {
  if (L == 0) return {m, false};  // the chirp: every sum its own output
  const std::int32_t r = m % L;
  return 2 * r <= L ? Bin{r, false} : Bin{L - r, true};
}
inline int wt_length(const ScreenWorkspace::Buffers& buf) { return buf.weights.fft_length; }

// With Taylor terms, the weights' sums at every grid point (Sc, Ss at f_k,
// the cosine and sine sums at 2 f_k), which depend on the epochs and
// weights alone: formed once and kept for the next object with the same.
const WeightTerms& weight_sums(const ScanGrid& grid, const TaylorTerms& tt, ScreenWorkspace::Buffers& buf) {
  WeightTerms& wt = buf.weights;
  if (tt.orders == 0 || wt.sums_orders == tt.orders) return wt;
  const std::int32_t n = grid.points;
  const int L = wt.fft_length;
  const auto size = static_cast<std::size_t>(n);
  wt.sc.resize(size);
  wt.ss.resize(size);
  wt.c2.resize(size);
  wt.s2.resize(size);
  for (std::int32_t k = 0; k < n; ++k) {
    const Bin b1 = bin_of(k, L), b2 = bin_of(2 * k, L);
    const auto kk = static_cast<std::size_t>(k);
    const double alpha = 2 * pi * grid_frequency(grid, k);
    taylor_sum(buf.weight_out, tt.orders, b1.index, b1.mirrored, alpha, wt.sc[kk], wt.ss[kk]);
    taylor_sum(buf.weight_out, tt.orders, b2.index, b2.mirrored, 2 * alpha, wt.c2[kk], wt.s2[kk]);
  }
  wt.sums_orders = tt.orders;
  return wt;
}

// Phase 6: the estimate at every point that is not skipped, and its bound:
// a bound of its own at the points next to f = 0 and the Nyquist frequency
// (irregular ones), -1 at the regular ones, whose terms at their worst go
// into `worst`. Returns whether any point is regular.
bool estimate_points(const ScanGrid& grid, const ObjectTerms& o, const TaylorTerms& tt,
                     ScreenWorkspace::Buffers& buf, PointTerms& worst) {
  const std::int32_t n = grid.points;
  const int L = wt_length(buf);
  const double vm = grid.vm;
  const int orders = tt.orders;
  const fftw_complex* Wf = buf.weight_out[0].get();
  const fftw_complex* Yf = buf.value_out[0].get();
  const WeightTerms& ws = weight_sums(grid, tt, buf);
  const double W = o.W;
  const double l_regular = regular_eigenvalue * W;
  worst.l_min = l_regular;
  worst.d_abs = inf;
  double rho2_max = 0, vn2_max = 0, zn2_max = 0;
  const double inv_var = 1 / grid.var;
  worst.fk = tt.f_max;
  bool any_regular = false;
  for (std::int32_t k = 0; k < n; ++k) {
    if (grid_point_skipped(grid, k)) continue;
    // Sums over the model angles psi_j = 2 pi k j / L (the common phase
    // 2 pi f_k t_0 rotates them together and changes no CCE): the DFT's bins
    // k and 2k, taken modulo L; a bin past L / 2 is the conjugate of its
    // mirror L - bin, all the real FFT holds.
    const Bin b1 = bin_of(k, L), b2 = bin_of(2 * k, L);
    double c2, s2, Sc, Ss, z1, z2;
    if (orders == 0) {
      const double conj1 = b1.mirrored ? 1.0 : -1.0, conj2 = b2.mirrored ? 1.0 : -1.0;
      c2 = Wf[b2.index][0];
      s2 = conj2 * Wf[b2.index][1];
      Sc = Wf[b1.index][0], Ss = conj1 * Wf[b1.index][1];
      z1 = Yf[b1.index][0], z2 = conj1 * Yf[b1.index][1];
    } else {
      // The angles psi_j + 2 pi f_k d_j; the weights' sums as kept.
      const auto kk = static_cast<std::size_t>(k);
      Sc = ws.sc[kk], Ss = ws.ss[kk], c2 = ws.c2[kk], s2 = ws.s2[kk];
      const double alpha = 2 * pi * grid_frequency(grid, k);
      taylor_sum(buf.value_out, tt.value_orders, b1.index, b1.mirrored, alpha, z1, z2);
    }
    const double Scc = (W + c2) / 2, Sss = (W - c2) / 2, Scs = s2 / 2;
    const double H11 = Scc - Sc * Sc, H22 = Sss - Ss * Ss, H12 = Scs - Sc * Ss;
    const double det = H11 * H22 - H12 * H12;
    const double inv_det = 1 / det;
    const double F = ((H22 * z1 * z1 - 2 * H12 * z1 * z2) + H11 * z2 * z2) * inv_det;  // z' H^-1 z
    const double B = (H22 * z1 - H12 * z2) * inv_det, C = (H11 * z2 - H12 * z1) * inv_det;
    const double A = vm - Sc * B - Ss * C;
    const double est = (F + o.w_minus_1_signed * A * A) * inv_var;
    buf.estimate[static_cast<std::size_t>(k)] = est;

    // Squared magnitudes; their roots are taken once for the shared bound.
    const double rho2 = Sc * Sc + Ss * Ss, vn2 = B * B + C * C, zn2 = z1 * z1 + z2 * z2;
    const double h_sum = std::fabs(H11) + std::fabs(H22) + 2 * std::fabs(H12);
    const double tr = H11 + H22;
    // The smaller eigenvalue of H is at least a = regular_eigenvalue W when
    // a <= tr / 2 and a^2 - tr a + det >= 0 (with a margin for rounding).
    const bool regular =
        std::isfinite(est) && std::isfinite(vn2) && tr >= 2 * l_regular &&
        (l_regular * l_regular - tr * l_regular) + det >= 16 * u * (tr * l_regular + std::fabs(det));
    if (regular) {
      any_regular = true;
      rho2_max = std::max(rho2_max, rho2);
      vn2_max = std::max(vn2_max, vn2);
      zn2_max = std::max(zn2_max, zn2);
      worst.h_sum = std::max(worst.h_sum, h_sum);
      worst.est_abs = std::max(worst.est_abs, std::fabs(est));
      worst.d_abs = std::min(worst.d_abs, std::fabs(det));
      buf.bound[static_cast<std::size_t>(k)] = -1;  // the shared bound, below
    } else if (std::isfinite(est) && std::isfinite(vn2)) {
      PointTerms p;
      p.rho_c = std::sqrt(rho2) * root_margin + o.e_fw;
      p.vn = std::sqrt(vn2) * root_margin;
      p.zn = std::sqrt(zn2) * root_margin;
      p.h_sum = h_sum;
      p.d_abs = std::fabs(det);
      const double l_max = 0.5 * (tr + std::sqrt((H11 - H22) * (H11 - H22) + 4 * H12 * H12));
      p.l_min = l_max > 0 ? p.d_abs / l_max * (1 - 8 * u) : 0;
      p.est_abs = std::fabs(est);
      p.fk = std::fabs(grid_frequency(grid, k));
      buf.bound[static_cast<std::size_t>(k)] = point_bound(p, o);
    } else {
      buf.bound[static_cast<std::size_t>(k)] = inf;
    }
  }
  worst.rho_c = std::sqrt(rho2_max) * root_margin + o.e_fw;
  worst.vn = std::sqrt(vn2_max) * root_margin;
  worst.zn = std::sqrt(zn2_max) * root_margin;
  return any_regular;
}

// Phase 7: the regular points (all but those next to f = 0 and the Nyquist
// frequency) share the bound of their worst terms; the bound grows with
// every term but the eigenvalue and the determinant, so it covers each of
// them.
void share_bound(const ScanGrid& grid, const ObjectTerms& o, const PointTerms& worst,
                 ScreenWorkspace::Buffers& buf) {
  const double shared = point_bound(worst, o);
  for (std::int32_t k = 0; k < grid.points; ++k) {
    double& b = buf.bound[static_cast<std::size_t>(k)];
    if (!grid_point_skipped(grid, k) && b < 0) b = shared;
  }
}

}  // namespace

bool screen_grid(const FitSeries& series, const ScanGrid& grid, ScreenWorkspace::Buffers& buf) {
  if (!screen_applies(series, grid)) return false;
  WeightTerms& wt = buf.weights;
  epoch_terms(series, grid, buf);
  TaylorTerms tt;
  if (!taylor_terms(grid, wt, tt)) return false;
  const ValueSums v = transform_series(series, grid, wt, tt.orders, tt.value_orders, buf);
  const ObjectTerms o = object_terms(grid, wt, tt, v, buf);
  PointTerms worst{};  // over the regular points, each term at its worst
  if (estimate_points(grid, o, tt, buf, worst)) share_bound(grid, o, worst, buf);
  return true;
}

}  // namespace spectral
