// Compiled with -mavx2; called only where the processor has it.
#include <immintrin.h>

#include <cmath>

#include "angle_lanes.hpp"
#include "spectral/two_pi_remainder.hpp"

namespace spectral {

void reduce_angles_avx2(const double* t, double f, double* out, int n) {
  namespace p = two_pi_parts;
  const __m256d two_pi = _mm256_set1_pd(reduction_two_pi), fv = _mm256_set1_pd(f);
  const __m256d inverse = _mm256_set1_pd(p::inverse_up), limit = _mm256_set1_pd(p::quotient_limit);
  const __m256d high = _mm256_set1_pd(p::high), low = _mm256_set1_pd(p::low);
  const __m256d sign = _mm256_set1_pd(-0.0), zero = _mm256_setzero_pd();
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256d x = _mm256_mul_pd(_mm256_mul_pd(two_pi, _mm256_loadu_pd(t + i)), fv);
    const __m256d ax = _mm256_andnot_pd(sign, x);
    const __m256d z = _mm256_mul_pd(ax, inverse);
    const int fast = _mm256_movemask_pd(_mm256_cmp_pd(z, limit, _CMP_LT_OQ));  // not for NaN
    // The quotient truncated (as the conversion to an integer truncates).
    const __m256d q = _mm256_round_pd(z, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    __m256d r = _mm256_sub_pd(_mm256_sub_pd(ax, _mm256_mul_pd(q, high)), _mm256_mul_pd(q, low));
    r = _mm256_blendv_pd(r, _mm256_add_pd(r, two_pi), _mm256_cmp_pd(r, zero, _CMP_LT_OQ));
    r = _mm256_or_pd(_mm256_andnot_pd(sign, r), _mm256_and_pd(sign, x));
    _mm256_storeu_pd(out + i, r);
    if (fast != 0xf) {
      alignas(32) double lane[4];
      _mm256_store_pd(lane, x);
      for (int q4 = 0; q4 < 4; ++q4)
        if (!(fast & (1 << q4))) out[i + q4] = std::fmod(lane[q4], reduction_two_pi);
    }
  }
  for (; i < n; ++i) out[i] = two_pi_remainder((reduction_two_pi * t[i]) * f);
}

}  // namespace spectral
