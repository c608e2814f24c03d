// Sums of a real series over angles that no DFT length fits: for m < K,
// C(m) = sum_j x_j exp(2 pi i m j beta), beta any step in cycles, by
// Bluestein's identity m j = (m^2 + j^2 - (m - j)^2) / 2 as a convolution
// with the chirp exp(-i pi beta l^2), done by real FFTs of a smooth length
// M >= n + K - 1 (Bluestein 1970, IEEE Trans. Audio Electroacoust. 18, 451).
// Cost: four real FFTs of length M per transform, O(M log M).
//
// The chirp's phases are reduced exactly (integer arithmetic on the
// significand of beta), so each chirp factor is within an ulp or so of its
// exact value; the error of C(m) is bounded by chirp_error().
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "spectral/fft_plans.hpp"

namespace spectral {

struct ChirpPlan {
  int n = 0, K = 0, M = 0;  // input length, outputs, FFT length
  long double beta = 0;
  std::vector<double> chirp_re, chirp_im;  // exp(i pi beta q^2), q < max(n, K)
  std::vector<double> g_re, g_im;          // the DFT of the chirp filter, length M
  double g_max = 0;                        // max |g_re + i g_im|, bounded
  std::unique_ptr<double, FftArrayFree> in_re, in_im;
  std::unique_ptr<fftw_complex, FftArrayFree> out_re, out_im;
  std::vector<double> y_re, y_im;  // scratch, length M
};

// The FFT length for n inputs and K outputs: the smallest 2^a 3^b 5^c from
// n + K - 1 on (the lengths FFTW transforms fastest).
int chirp_fft_length(int n, int K);

// Sets the plan up for inputs of n values, K outputs and the step beta.
void make_chirp_plan(ChirpPlan& plan, int n, int K, long double beta);

// out[m] = conj(C(m)) for m < K (the conjugate, as a forward real FFT gives
// its bins), for x of plan.n values.
void chirp_transform(ChirpPlan& plan, const double* x, fftw_complex* out);

// A bound on |computed C(m) - C(m)| for every m, for x with the given
// 2-norm and 1-norm, with FFTW's error taken as fft_units u log2(M) per
// FFT output in units of the input's 2-norm.
double chirp_error(const ChirpPlan& plan, double norm2, double norm1, double fft_units);

}  // namespace spectral
