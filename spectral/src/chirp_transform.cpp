#include "chirp_transform.hpp"

#include <algorithm>
#include <cmath>

namespace spectral {

namespace {

constexpr double u = 0x1p-53;

int smooth_length(int least) {
  int best = 1 << 30;
  for (long p2 = 1; p2 < 2L * least; p2 *= 2)
    for (long p3 = p2; p3 < 2L * least; p3 *= 3)
      for (long p5 = p3; p5 < 2L * least; p5 *= 5)
        if (p5 >= least && p5 < best) best = static_cast<int>(p5);
  return best;
}

// exp(i pi beta q^2) for q < count: the phase beta q^2 / 2 in cycles,
// reduced modulo 1 exactly on beta's 64-bit significand.
void chirp_table(long double beta, int count, std::vector<double>& re, std::vector<double>& im) {
  re.resize(static_cast<std::size_t>(count));
  im.resize(static_cast<std::size_t>(count));
  int e = 0;
  const long double frac = std::frexp(beta, &e);  // beta = frac 2^e, 1/2 <= |frac| < 1
  const auto B = static_cast<__int128>(std::ldexp(frac, 64));  // beta = B 2^(e - 64), exactly
  // beta q^2 / 2 = B q^2 2^(e - 65): modulo 1, the low 65 - e bits of B q^2.
  const int shift = 65 - e;
  const long double pi_l = 3.141592653589793238462643383279502884L;
  for (int q = 0; q < count; ++q) {
    const __int128 prod = B * static_cast<__int128>(static_cast<std::int64_t>(q) * q);
    long double cycles;
    if (shift >= 127) {
      cycles = std::ldexp(static_cast<long double>(prod), -shift);
    } else if (shift <= 0) {
      cycles = 0;
    } else {
      const __int128 mask = (static_cast<__int128>(1) << shift) - 1;
      cycles = std::ldexp(static_cast<long double>(prod & mask), -shift);  // (prod mod 2^shift), sign kept
      if (prod < 0) cycles = -std::ldexp(static_cast<long double>((-prod) & mask), -shift);
    }
    const long double angle = 2 * pi_l * cycles;
    re[static_cast<std::size_t>(q)] = static_cast<double>(std::cos(angle));
    im[static_cast<std::size_t>(q)] = static_cast<double>(std::sin(angle));
  }
}

// The DFT (FFTW's sign) of re + i im, both of length M, at k < count into
// (yr, yi), from two real FFTs: R_k + i I_k, the bins past M / 2 the
// conjugates of their mirrors.
void complex_dft(const ChirpPlan& p, double* re, double* im, int count, double* yr, double* yi) {
  const fftw_plan plan = real_forward_plan(p.M);
  fftw_execute_dft_r2c(plan, re, p.out_re.get());
  fftw_execute_dft_r2c(plan, im, p.out_im.get());
  const fftw_complex* R = p.out_re.get();
  const fftw_complex* I = p.out_im.get();
  const int half = p.M / 2;
  const int low_end = std::min(count, half + 1);
  for (int k = 0; k < low_end; ++k) {
    yr[k] = R[k][0] - I[k][1];
    yi[k] = R[k][1] + I[k][0];
  }
  for (int k = half + 1; k < count; ++k) {
    const int at = p.M - k;
    yr[k] = R[at][0] + I[at][1];
    yi[k] = I[at][0] - R[at][1];
  }
}

// The DFT of re + i im (as complex_dft) times the filter's spectrum, and
// conjugated, back into (re, im): the input of the inverse, in one pass.
void dft_times_filter(const ChirpPlan& p, double* re, double* im) {
  const fftw_plan plan = real_forward_plan(p.M);
  fftw_execute_dft_r2c(plan, re, p.out_re.get());
  fftw_execute_dft_r2c(plan, im, p.out_im.get());
  const fftw_complex* R = p.out_re.get();
  const fftw_complex* I = p.out_im.get();
  const double* gr = p.g_re.data();
  const double* gi = p.g_im.data();
  const int half = p.M / 2;
  for (int k = 0; k <= half; ++k) {
    const double yr = R[k][0] - I[k][1], yi = R[k][1] + I[k][0];
    re[k] = yr * gr[k] - yi * gi[k];
    im[k] = -(yr * gi[k] + yi * gr[k]);
  }
  for (int k = half + 1; k < p.M; ++k) {
    const int at = p.M - k;
    const double yr = R[at][0] + I[at][1], yi = I[at][0] - R[at][1];
    re[k] = yr * gr[k] - yi * gi[k];
    im[k] = -(yr * gi[k] + yi * gr[k]);
  }
}

}  // namespace

int chirp_fft_length(int n, int K) { return smooth_length(n + K - 1); }

void make_chirp_plan(ChirpPlan& p, int n, int K, long double beta) {
  p.n = n;
  p.K = K;
  p.beta = beta;
  const int M = chirp_fft_length(n, K);
  if (M != p.M) {
    p.M = M;
    const auto m = static_cast<std::size_t>(M);
    p.in_re.reset(fft_real_array(m));
    p.in_im.reset(fft_real_array(m));
    p.out_re.reset(fft_complex_array(m / 2 + 1));
    p.out_im.reset(fft_complex_array(m / 2 + 1));
    p.y_re.assign(m, 0.0);
    p.y_im.assign(m, 0.0);
    p.g_re.assign(m, 0.0);
    p.g_im.assign(m, 0.0);
  }
  chirp_table(beta, std::max(n, K), p.chirp_re, p.chirp_im);
  // The filter exp(-i pi beta l^2) at l = -(n - 1) .. K - 1, circularly.
  double* gr = p.in_re.get();
  double* gi = p.in_im.get();
  std::fill(gr, gr + M, 0.0);
  std::fill(gi, gi + M, 0.0);
  for (int l = -(n - 1); l < K; ++l) {
    const auto q = static_cast<std::size_t>(l < 0 ? -l : l);
    const auto at = static_cast<std::size_t>(l < 0 ? l + M : l);
    gr[at] = p.chirp_re[q];
    gi[at] = -p.chirp_im[q];
  }
  complex_dft(p, gr, gi, M, p.g_re.data(), p.g_im.data());
  double g_max = 0;
  for (int k = 0; k < M; ++k) g_max = std::max(g_max, std::hypot(p.g_re[k], p.g_im[k]));
  p.g_max = g_max;
}

void chirp_transform(ChirpPlan& p, const double* x, fftw_complex* out) {
  const int M = p.M;
  double* ar = p.in_re.get();
  double* ai = p.in_im.get();
  // a_j = x_j exp(i pi beta j^2), zero-padded.
  for (int j = 0; j < p.n; ++j) {
    ar[j] = x[j] * p.chirp_re[static_cast<std::size_t>(j)];
    ai[j] = x[j] * p.chirp_im[static_cast<std::size_t>(j)];
  }
  std::fill(ar + p.n, ar + M, 0.0);
  std::fill(ai + p.n, ai + M, 0.0);
  // Times the filter's spectrum; then the inverse as the conjugate of the
  // forward DFT of the conjugate, over M.
  dft_times_filter(p, ar, ai);
  double* yr = p.y_re.data();
  double* yi = p.y_im.data();
  complex_dft(p, ar, ai, p.K, yr, yi);
  // c_m = conj(DFT)_m / M; C(m) = exp(i pi beta m^2) c_m; out = conj(C(m)).
  const double inv_M = 1.0 / M;
  for (int m = 0; m < p.K; ++m) {
    const double cr = yr[m] * inv_M, ci = -yi[m] * inv_M;
    const double er = p.chirp_re[static_cast<std::size_t>(m)], ei = p.chirp_im[static_cast<std::size_t>(m)];
    out[m][0] = er * cr - ei * ci;
    out[m][1] = -(er * ci + ei * cr);
  }
}

double chirp_error(const ChirpPlan& p, double norm2, double norm1, double fft_units) {
  // Per FFT output, FFTW's error eps ||input||_2; a complex DFT from two
  // real ones has twice that. The forward DFT of a (|a_j| <= |x_j| (1 + 3u)),
  // the product with the filter's computed spectrum (itself within
  // 2 eps sqrt(n + K) of the exact one), the inverse (2 eps of the
  // product's norm, over M, and the perturbation carried through, by at
  // most its 2-norm over sqrt(M)), the roundings of the chirps at both ends
  // and of the filter (1-norm terms), with a margin.
  const double eps = fft_units * u * (std::log2(static_cast<double>(p.M)) + 1);
  const double root_nk = std::sqrt(static_cast<double>(p.n + p.K));
  const double g = p.g_max + 2 * eps * root_nk;
  const double e2 = 2 * eps * (g * (1 + 1 / std::sqrt(static_cast<double>(p.M))) + root_nk) + 6 * u * g;
  return (e2 * norm2 * (1 + 3 * u) + 12 * u * norm1) * 1.01;
}

}  // namespace spectral
