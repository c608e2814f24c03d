// The exact gradient's ring loop on AVX2: eight body samples in two ymm
// registers. Compiled with -mavx2 (no FMA contraction: -ffp-contract=off)
// and called only on processors that have AVX2.
#include <immintrin.h>

#include "ring_gradient_kernels.hpp"

namespace secular::ring_gradient_kernels {

unsigned gradient_sums_avx2(const double* bx, const double* by, const double* bz, const double* px,
                            const double* py, const double* pz, int ns, double radius, double* s0_out,
                            double* gx_out, double* gy_out, double* gz_out) {
  const __m256d one = _mm256_set1_pd(1.0), r = _mm256_set1_pd(radius);
  __m256d x[2] = {_mm256_loadu_pd(bx), _mm256_loadu_pd(bx + 4)};
  __m256d y[2] = {_mm256_loadu_pd(by), _mm256_loadu_pd(by + 4)};
  __m256d z[2] = {_mm256_loadu_pd(bz), _mm256_loadu_pd(bz + 4)};
  const __m256d zero = _mm256_setzero_pd();
  __m256d s0[2] = {zero, zero}, gx[2] = {zero, zero}, gy[2] = {zero, zero}, gz[2] = {zero, zero},
          in[2] = {zero, zero};
  for (int l = 0; l < ns; ++l) {
    const __m256d xl = _mm256_set1_pd(px[l]), yl = _mm256_set1_pd(py[l]), zl = _mm256_set1_pd(pz[l]);
    for (int h = 0; h < 2; ++h) {
      const __m256d dx = _mm256_sub_pd(x[h], xl), dy = _mm256_sub_pd(y[h], yl), dz = _mm256_sub_pd(z[h], zl);
      const __m256d d = _mm256_sqrt_pd(
          _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy)), _mm256_mul_pd(dz, dz)));
      const __m256d inv = _mm256_div_pd(one, d);
      const __m256d inv3 = _mm256_mul_pd(_mm256_mul_pd(inv, inv), inv);
      in[h] = _mm256_or_pd(in[h], _mm256_cmp_pd(d, r, _CMP_LT_OQ));
      s0[h] = _mm256_add_pd(s0[h], inv);
      gx[h] = _mm256_add_pd(gx[h], _mm256_mul_pd(dx, inv3));
      gy[h] = _mm256_add_pd(gy[h], _mm256_mul_pd(dy, inv3));
      gz[h] = _mm256_add_pd(gz[h], _mm256_mul_pd(dz, inv3));
    }
  }
  unsigned mask = 0;
  for (int h = 0; h < 2; ++h) {
    _mm256_storeu_pd(s0_out + 4 * h, s0[h]);
    _mm256_storeu_pd(gx_out + 4 * h, gx[h]);
    _mm256_storeu_pd(gy_out + 4 * h, gy[h]);
    _mm256_storeu_pd(gz_out + 4 * h, gz[h]);
    mask |= static_cast<unsigned>(_mm256_movemask_pd(in[h])) << (4 * h);
  }
  return mask;
}

}  // namespace secular::ring_gradient_kernels
