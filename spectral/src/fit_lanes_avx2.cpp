// Compiled with -mavx2 -mfma; called only where the processor has both.
// The fused operations are the library sine's own (its FMA form); every sum
// and product of the fit is a separate multiplication and addition, as in
// fosyl (-ffp-contract=off).
#include "fit_lanes.hpp"

#include <immintrin.h>

#include <cmath>

#include "lanes/library_sincos.hpp"
#include "spectral/two_pi_remainder.hpp"

namespace spectral {

namespace {

// Samples per block: the sines and cosines of a block are formed, then its
// terms are added while they are still in the first-level cache (the
// sine's constants and the seven sums together would not fit the
// registers).
constexpr std::int32_t block = 128;

// The angles (2 pi t_i) f and their remainders, as reduce_angles_avx2 forms
// them for one frequency, then their sines and cosines (the library's lanes,
// which take every element for itself), for i in [begin, end).
void sines_four(const double* t, std::int32_t begin, std::int32_t end, __m256d fv, double* cs, double* sn) {
  namespace p = two_pi_parts;
  const __m256d two_pi = _mm256_set1_pd(reduction_two_pi);
  const __m256d inverse = _mm256_set1_pd(p::inverse_up), limit = _mm256_set1_pd(p::quotient_limit);
  const __m256d high = _mm256_set1_pd(p::high), low = _mm256_set1_pd(p::low);
  const __m256d sign = _mm256_set1_pd(-0.0), zero = _mm256_setzero_pd();
  for (std::int32_t i = begin; i < end; ++i) {
    const __m256d x = _mm256_mul_pd(_mm256_mul_pd(two_pi, _mm256_set1_pd(t[i])), fv);
    const __m256d ax = _mm256_andnot_pd(sign, x);
    const __m256d z = _mm256_mul_pd(ax, inverse);
    const int fast = _mm256_movemask_pd(_mm256_cmp_pd(z, limit, _CMP_LT_OQ));  // not for NaN
    const __m256d q = _mm256_round_pd(z, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    __m256d r = _mm256_sub_pd(_mm256_sub_pd(ax, _mm256_mul_pd(q, high)), _mm256_mul_pd(q, low));
    r = _mm256_blendv_pd(r, _mm256_add_pd(r, two_pi), _mm256_cmp_pd(r, zero, _CMP_LT_OQ));
    r = _mm256_or_pd(_mm256_andnot_pd(sign, r), _mm256_and_pd(sign, x));
    if (fast != 0xf) {
      alignas(32) double lane[4], angle[4];
      _mm256_store_pd(lane, x);
      _mm256_store_pd(angle, r);
      for (int l = 0; l < 4; ++l)
        if (!(fast & (1 << l))) angle[l] = std::fmod(lane[l], reduction_two_pi);
      r = _mm256_load_pd(angle);
    }
    _mm256_storeu_pd(cs + 4 * static_cast<std::ptrdiff_t>(i), r);
  }
  double* angle = cs + 4 * static_cast<std::ptrdiff_t>(begin);
  lanes::library_sincos_avx2(angle, sn + 4 * static_cast<std::ptrdiff_t>(begin), angle, 4 * (end - begin));
}

}  // namespace

void fit_sums_four_avx2(const double* t, const double* w, const double* y, std::int32_t n, const double* f,
                        double* cs, double* sn, double (*sums)[4]) {
  const __m256d fv = _mm256_loadu_pd(f);
  const __m256d zero = _mm256_setzero_pd();
  __m256d Sc = zero, Ss = zero, Scc = zero, Scs = zero, Sss = zero, Syc = zero, Sys = zero;
  for (std::int32_t begin = 0; begin < n; begin += block) {
    const std::int32_t end = n - begin < block ? n : begin + block;
    sines_four(t, begin, end, fv, cs, sn);
    for (std::int32_t i = begin; i < end; ++i) {
      const auto at = 4 * static_cast<std::ptrdiff_t>(i);
      const __m256d c = _mm256_loadu_pd(cs + at), s = _mm256_loadu_pd(sn + at);
      const __m256d wi = _mm256_set1_pd(w[i]), yi = _mm256_set1_pd(y[i]);
      Sc = _mm256_add_pd(Sc, _mm256_mul_pd(wi, c));
      Ss = _mm256_add_pd(Ss, _mm256_mul_pd(wi, s));
      Scc = _mm256_add_pd(Scc, _mm256_mul_pd(wi, _mm256_mul_pd(c, c)));
      Scs = _mm256_add_pd(Scs, _mm256_mul_pd(_mm256_mul_pd(wi, c), s));
      Sss = _mm256_add_pd(Sss, _mm256_mul_pd(wi, _mm256_mul_pd(s, s)));
      Syc = _mm256_add_pd(Syc, _mm256_mul_pd(yi, c));
      Sys = _mm256_add_pd(Sys, _mm256_mul_pd(yi, s));
    }
  }
  _mm256_storeu_pd(sums[0], Sc);
  _mm256_storeu_pd(sums[1], Ss);
  _mm256_storeu_pd(sums[2], Scc);
  _mm256_storeu_pd(sums[3], Scs);
  _mm256_storeu_pd(sums[4], Sss);
  _mm256_storeu_pd(sums[5], Syc);
  _mm256_storeu_pd(sums[6], Sys);
}

void model_square_four_avx2(const double* w, std::int32_t n, const double* cs, const double* sn, const double* A,
                            const double* B, const double* C, double* Q) {
  const __m256d a = _mm256_loadu_pd(A), b = _mm256_loadu_pd(B), c = _mm256_loadu_pd(C);
  __m256d sum = _mm256_setzero_pd();
  for (std::int32_t i = 0; i < n; ++i) {
    const auto at = 4 * static_cast<std::ptrdiff_t>(i);
    const __m256d m =
        _mm256_add_pd(_mm256_add_pd(a, _mm256_mul_pd(b, _mm256_loadu_pd(cs + at))), _mm256_mul_pd(c, _mm256_loadu_pd(sn + at)));
    sum = _mm256_add_pd(sum, _mm256_mul_pd(_mm256_set1_pd(w[i]), _mm256_mul_pd(m, m)));
  }
  _mm256_storeu_pd(Q, sum);
}

}  // namespace spectral
