#include "fft_screen.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace spectral {

namespace {

constexpr double u = 0x1p-53;             // unit roundoff of double
constexpr long double u_ld = 0x1p-63L;    // of long double (x87, 64 bits), with a factor 2 to spare
constexpr double pi = 3.141592653589793;  // the bounds below carry a margin for its rounding
constexpr double inf = std::numeric_limits<double>::infinity();

// Measured, not proven; kept generous (tests check them with a wide margin):
// FFTW's error per output component in units of u log2(L) ||x||_2 (measured
// below 1 for every length tried), and glibc's sine and cosine error in
// units of u (below 1.08 ulp, and an ulp of a value below 1 is at most u).
constexpr double fft_error_units = 16.0;
constexpr double sincos_error_units = 2.0;
// Epochs further than this (in phase at the highest grid frequency) from the
// ideal grid take the direct scan; beyond taylor_phase the deviations enter
// the sums by Taylor terms, below it only the bounds. The Taylor series is
// cut where its remainder falls below taylor_remainder of the sums' scale
// (sum |x|: on the order of the FFT's own error, which is about
// u log2(L) ||x||_2, and each order costs an FFT per object).
constexpr double max_phase_deviation = 1.0;
constexpr double taylor_phase = 1e-7;
constexpr double taylor_remainder = 1e-15;
constexpr int max_taylor_orders = 24;
// Every bound is doubled, against what the analysis below may have missed.
constexpr double bound_safety = 2.0;
// A bounding quantity formed in floating point (or with the rounded pi) is
// taken a hundredth larger, against its own roundings.
constexpr double bound_margin = 1.01;
// A magnitude from a rounded square root or product of a few roundings.
constexpr double root_margin = 1 + 2 * u;
// A bounding quantity of a few roundings, taken larger by far more than
// they can move it.
constexpr double rounding_margin = 1 + 1e-12;

// gamma_m = m u / (1 - m u), Higham's bound for m roundings in a row.
double gamma_of(double m) { return m * u / (1 - m * u); }

// A quantity of the direct scan's Cramer solve: m bounds the magnitude of its
// exact value on the ideal sums, e bounds the distance of the direct scan's
// computed value from that exact value. Sums and products take the worst
// case of both plus one rounding.
struct Bounded {
  double m, e;
};
Bounded operator*(Bounded a, Bounded b) {
  return {a.m * b.m, a.m * b.e + b.m * a.e + a.e * b.e + u * (a.m + a.e) * (b.m + b.e)};
}
Bounded operator+(Bounded a, Bounded b) { return {a.m + b.m, a.e + b.e + u * (a.m + a.e + b.m + b.e)}; }
Bounded operator-(Bounded a, Bounded b) { return a + b; }

// Error of the quotient num / D rounded, for |exact quotient| <= q and
// |exact D| - D.e >= d_low > 0.
double quotient_error(Bounded num, double q, double d_e, double d_low) {
  const double e = (num.e + q * d_e) / d_low;
  return e + u * (q + e);
}

// What the bound at one grid point depends on. The bound grows with each of
// these but l_min and d_abs, with which it falls.
struct PointTerms {
  double rho_c = 0;    // |(Sc, Ss)| of the model, bounded
  double vn = 0;       // |(B, C)| estimated
  double zn = 0;       // |(z1, z2)| estimated
  double h_sum = 0;    // |H11| + |H22| + 2 |H12|
  double l_min = 0;    // smaller eigenvalue of H
  double d_abs = 0;    // |det H|
  double est_abs = 0;  // |estimate|
  double fk = 0;       // |f_k|
};

struct ObjectTerms {
  std::int32_t n = 0;
  double W = 0, W_err = 0, w_minus_1 = 0, w_minus_1_signed = 0;  // weight sum
  double e_fw = 0, dz = 0;                                       // FFT errors of the weight sums, of z
  double y_abs = 0, vm_abs = 0, var = 0;
  double dev_max = 0, t_max = 0;  // epochs' deviation from the ideal grid, largest |t|
  double grid_ratio = 1;          // 2 (n - 1) / L, L the FFT length (1 for equally spaced epochs)
};

// Points whose smaller eigenvalue of H is below this share of the weight
// sum get a bound of their own.
constexpr double regular_eigenvalue = 0.05;

// The bound on |direct CCE - estimate| at a grid point: the estimate's
// distance from the exact value on the model sums (FFT error, propagated by
// the identity z'H'^-1 z' - z'H^-1 z = 2 dz.v - v'dH v + r'H'^-1 r with
// r = dz - dH v) plus the direct scan's distance from the same value.
double point_bound(const PointTerms& p, const ObjectTerms& o) {
  const double W = o.W;
  const double e_fw = o.e_fw, dz = o.dz;
  // Each entry of H from the FFT and the weight sum, and the rounding of H,
  // its eigenvalues and determinant, as a perturbation of H.
  const double eps_H =
      e_fw / 2 + (2 * p.rho_c + e_fw) * e_fw + o.W_err + 8 * u * (W + p.rho_c * p.rho_c + p.h_sum);
  const double eta = 2 * eps_H;
  const double gap = p.l_min - eta;
  const double e_det = p.h_sum * eps_H + 3 * eps_H * eps_H + 8 * u * p.h_sum * p.h_sum;
  if (!(gap > 0) || !(p.d_abs - e_det > 0)) return inf;
  const double r = dz + eta * p.vn;
  const double own = 16 * u * (p.h_sum * p.zn * p.zn + p.zn * p.vn * p.h_sum * p.h_sum) / p.d_abs;
  const double dF = 2 * p.vn * dz + eta * p.vn * p.vn + r * r / gap + own;
  const double vb =
      (p.vn + r / gap + 16 * u * p.h_sum * p.zn / p.d_abs) * rounding_margin;  // |(B, C)| of the model
  const double dA = p.rho_c * (r / gap) + e_fw * vb;
  const double A_abs = o.vm_abs + p.rho_c * p.vn;
  const double E_fft = (dF + o.w_minus_1 * (2 * A_abs * dA + dA * dA)) / o.var + 8 * u * p.est_abs;

  // The direct scan's distance from the same exact value, in four steps.
  // (i) Its cosines and sines differ from those of the model angles, per
  // sample, by the epoch's deviation from the ideal grid, the rounding of
  // f_k (k df (1 + u) over up to (n - 1)^2 / L turns), its own angle (two
  // products and the remainder by the rounded 2 pi: 3u of the angle) and
  // the sine-cosine error. The exact CCE on the sums of its own values s'
  // then differs from the model's by the same identity as above.
  const double g_n = gamma_of(o.n), g_n1 = gamma_of(o.n + 1), g_2 = gamma_of(2);
  const double e = 2 * pi * p.fk * o.dev_max * bound_margin + pi * (o.n - 1) * u * bound_margin * o.grid_ratio +
                   3 * u * 2 * pi * o.t_max * p.fk * bound_margin + sincos_error_units * u;
  const double dS1 = W * e, dS2 = W * (2 * e + e * e), dSy = o.y_abs * e;  // sums of c, of c^2, of y c
  const double dz_i = std::sqrt(2.0) * (dSy + o.vm_abs * dS1);
  const double eta_i = 2 * (dS2 + (2 * p.rho_c + dS1) * dS1);
  const double gap_i = gap - eta_i;  // smaller eigenvalue of H', at least
  if (!(gap_i > 0)) return inf;
  const double r_i = dz_i + eta_i * vb;
  const double dF_i = 2 * vb * dz_i + eta_i * vb * vb + r_i * r_i / gap_i;
  const double vb1 = vb + r_i / gap_i;       // |(B', C')|
  const double rho1 = p.rho_c + dS1;         // |(Sc', Ss')|
  const double Ab1 = o.vm_abs + rho1 * vb1;  // |A'|
  const double dA_i = p.rho_c * (r_i / gap_i) + dS1 * vb1 * std::sqrt(2.0);
  const double Ab = o.vm_abs + p.rho_c * vb;  // |A| <= |vm| + |(Sc, Ss)| |(B, C)|
  const double E_i = dF_i + o.w_minus_1 * (2 * Ab * dA_i + dA_i * dA_i);

  // (ii) Its sums carry the summation errors sigma; the exact solution p~
  // of its system on them, put into the model sum over its own values,
  // moves Q by 2 p'(sigma_b - sigma_M p~) + 2 (W - 1) A' dA + dp' M_W dp,
  // with |dp| <= ||M_1^-1|| (|sigma_b| + ||sigma_M|| |p~|) and
  // ||M_1^-1|| <= (1 + |(Sc, Ss)|)^2 max(1, 1 / l_min(H)).
  const double sig1 = g_n * W * (1 + e), sig2 = g_n1 * W * (1 + e) * (1 + e), sigy = g_n * o.y_abs * (1 + e);
  const double inv_M1 = (1 + rho1) * (1 + rho1) * std::max(1.0, 1 / gap_i);
  const double p_abs = Ab1 + vb1;
  const double sig_M = 2 * sig1 + 2 * sig2;
  const double dp_ii = inv_M1 * (std::sqrt(2.0) * sigy + sig_M * p_abs) * (1 + 1e-6);
  const double vb2 = vb1 + dp_ii, Ab2 = Ab1 + dp_ii;  // |(B~, C~)|, |A~|
  const double E_ii = 2 * (std::sqrt(2.0) * vb1 * sigy + sig1 * std::sqrt(2.0) * (Ab1 * vb2 + vb1 * Ab2) +
                           2 * sig2 * vb1 * vb2) +
                      2 * o.w_minus_1 * Ab2 * dp_ii + 3 * W * dp_ii * dp_ii;

  // (iii) Its Cramer solve in floating point, fosyl's order, on its sums
  // (inputs exact, only the roundings): a running error bound.
  const double rho2 = rho1 + sig1;
  const double zy = o.vm_abs * rho2 + p.zn + dz + dz_i + sigy * std::sqrt(2.0);  // |(Syc, Sys)|, each
  const Bounded bSc{rho2, 0}, bSs{rho2, 0};
  const Bounded bScc{W * (1 + 3 * e) + sig2, 0}, bSss{W * (1 + 3 * e) + sig2, 0},
      bScs{W * (0.5 + 2 * e) + sig2, 0};
  const Bounded bSyc{zy, 0}, bSys{zy, 0};
  const Bounded bvm{o.vm_abs, 0};
  const Bounded M1 = bScc * bSss - bScs * bScs;
  const Bounded M2 = bSc * bSss - bScs * bSs;
  const Bounded M3 = bSc * bScs - bScc * bSs;
  const Bounded D = (M1 - bSc * M2) + bSs * M3;
  const Bounded N1 = bSyc * bSss - bScs * bSys;
  const Bounded N2 = bSyc * bScs - bScc * bSys;
  const Bounded P1 = bSc * bSys - bSyc * bSs;
  const Bounded numA = (bvm * M1 - bSc * N1) + bSs * N2;
  const Bounded numB = (N1 - bvm * M2) + bSs * P1;
  const Bounded numC = ((bScc * bSys - bSyc * bScs) - bSc * P1) + bvm * M3;
  // The exact D on its sums is the determinant of their H, at least the
  // square of its smaller eigenvalue.
  const double sig_H = 2 * (sig2 + (2 * rho2 + sig1) * sig1);
  const double l_d = gap_i - sig_H;
  const double d_low = (l_d > 0 ? l_d * l_d : 0) - D.e;
  if (!(d_low > 0)) return inf;
  const double Ae = quotient_error(numA, Ab2, D.e, d_low);
  const double Be = quotient_error(numB, vb2, D.e, d_low);
  const double Ce = quotient_error(numC, vb2, D.e, d_low);
  const double dp_iii = Ae + Be + Ce;
  const double E_iii = 2 * (Ae * o.vm_abs + (Be + Ce) * zy) + 2 * dp_iii * (3 * dp_ii + o.w_minus_1 * Ab2) +
                       3 * W * dp_iii * dp_iii;

  // (iv) Its model sum: m_j = (A + B c_j) + C s_j rounded twice, squared,
  // weighted and summed in order; then Q - vm^2 and the division by var.
  const double mb = Ab2 + Ae + std::sqrt(2.0) * (vb2 + Be + Ce);  // |m_j|
  const double dm = g_2 * (Ab2 + Ae + 2 * (vb2 + Be + Ce));
  const double E_iv = 2 * dm * W * mb + W * dm * dm + g_n1 * W * (mb + dm) * (mb + dm);
  const double Qm = W * (mb + dm) * (mb + dm);
  const double vm2 = o.vm_abs * o.vm_abs;
  const double num_e = E_i + E_ii + E_iii + E_iv;
  const double E_dir =
      (num_e + u * vm2 + u * (Qm + vm2 * (1 + u))) / o.var + u * (p.est_abs + E_fft + num_e / o.var) * 2;

  const double bound = bound_safety * (E_fft + E_dir);
  return std::isfinite(bound) ? bound : inf;
}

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
// falls below taylor_remainder, and that remainder; false past
// max_taylor_orders.
bool orders_for(double phase, int& orders, double& remainder) {
  double term = phase;  // phase^(m + 1) / (m + 1)!
  orders = 1;
  for (;;) {
    term *= phase / (orders + 1);
    if (term / (1 - phase / (orders + 2)) <= taylor_remainder) break;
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
  // The ideal epochs t_0 + j Delta with Delta = 1 / (L df) exactly, so that
  // f_k (t_0 + j Delta) = f_k t_0 + k j / L up to the rounding of f_k, and
  // the sums are those of a DFT of length L. The step is fitted to all
  // epochs (least squares), L is the length nearest 1 / (step df): 2 (n - 1)
  // for equally spaced epochs; t_0 centres the deviations (half their
  // range). So epochs jittered about a regular grid stay within their jitter
  // and half a bin's drift, where a step taken from the first two epochs
  // would let its error grow with j.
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
  // The deviations' range about the ideal epochs of a step.
  auto deviation_range = [&](long double step, long double& low, long double& high) {
    low = 0, high = 0;
    for (std::int32_t j = 0; j < n; ++j) {
      const long double e = (static_cast<long double>(t[j]) - t[0]) - static_cast<long double>(j) * step;
      low = std::min(low, e);
      high = std::max(high, e);
    }
  };
  // Of the lengths next to the fitted one, the one whose FFTs cost least:
  // every Taylor order of the values costs an FFT per object, and FFTs of
  // lengths with large prime factors cost several times those of smooth
  // ones; a length further off leaves more drift, so more orders.
  const int regular_length = 2 * (n - 1);
  int L = regular_length;
  bool chirp = false;
  long double chirp_beta = 0;
  if (std::isfinite(static_cast<double>(fitted)) && fitted >= n + 2 && fitted <= 4.0L * regular_length - 2) {
    const int nearest = static_cast<int>(std::lround(static_cast<double>(fitted)));
    const double f_max = std::fabs(df) * (n - 1) * root_margin;
    double best = inf, best_theta = 0;
    for (const int candidate : {nearest, nearest - 1, nearest + 1, nearest - 2, nearest + 2}) {
      long double low, high;
      deviation_range(1.0L / (static_cast<long double>(candidate) * df), low, high);
      const double theta = 2 * pi * f_max * static_cast<double>((high - low) / 2) * bound_margin;
      int orders = 0;
      double remainder = 0;
      if (!(theta <= max_phase_deviation) || (theta > taylor_phase && !orders_for(theta, orders, remainder)))
        continue;
      const double cost = (orders + 1) * fft_cost(candidate);
      if (cost < best) best = cost, best_theta = theta, L = candidate;
    }
    // Where the DFT lengths leave Taylor terms, the chirp transform at the
    // fitted step itself may cost less: its deviations are the epochs' own
    // scatter, without the drift of a rounded length, at four real FFTs of
    // a smooth length per order.
    if (best_theta > taylor_phase || best == inf) {
      const long double beta = (sjt / sjj) * df;
      long double low, high;
      deviation_range(beta / df, low, high);
      const double theta = 2 * pi * f_max * static_cast<double>((high - low) / 2) * bound_margin;
      int orders = 0;
      double remainder = 0;
      if (std::isfinite(theta) && theta <= max_phase_deviation &&
          (theta <= taylor_phase || orders_for(theta, orders, remainder))) {
        const double cost = (orders + 1) * 4 * fft_cost(chirp_fft_length(n, n));
        if (cost < best) {
          chirp = true;
          chirp_beta = beta;
        }
      }
    }
  }
  wt.chirp = chirp;
  wt.beta = chirp_beta;
  wt.fft_length = chirp ? 0 : L;
  const long double delta = chirp ? chirp_beta / df : 1.0L / (static_cast<long double>(L) * df);
  double dev_max = 0, t_max = 0;
  wt.deviation.resize(static_cast<std::size_t>(n));
  long double e_low, e_high;
  deviation_range(delta, e_low, e_high);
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
    if (!orders_for(2 * theta, tt.orders, tt.remainder)) return false;
    if (!orders_for(theta, tt.value_orders, tt.value_remainder)) return false;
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
