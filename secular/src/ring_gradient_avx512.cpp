// The exact gradient's ring loop on AVX-512: sixteen body samples in two zmm
// registers. Compiled with -mavx512f (no FMA contraction: -ffp-contract=off)
// and called only on processors that have AVX-512F.
// GCC 12 takes the deliberately undefined pass-through operand of the
// square root intrinsic for an uninitialised value.
#if defined(__GNUC__) && !defined(__clang__)  // clang has no such warning
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include "ring_gradient_kernels.hpp"

namespace secular::ring_gradient_kernels {

unsigned gradient_sums_avx512(const double* bx, const double* by, const double* bz, const double* px,
                              const double* py, const double* pz, int ns, double radius, double* s0_out,
                              double* gx_out, double* gy_out, double* gz_out) {
  const __m512d one = _mm512_set1_pd(1.0), r = _mm512_set1_pd(radius);
  __m512d x[2] = {_mm512_loadu_pd(bx), _mm512_loadu_pd(bx + 8)};
  __m512d y[2] = {_mm512_loadu_pd(by), _mm512_loadu_pd(by + 8)};
  __m512d z[2] = {_mm512_loadu_pd(bz), _mm512_loadu_pd(bz + 8)};
  const __m512d zero = _mm512_setzero_pd();
  __m512d s0[2] = {zero, zero}, gx[2] = {zero, zero}, gy[2] = {zero, zero}, gz[2] = {zero, zero};
  __mmask8 in[2] = {0, 0};
  for (int l = 0; l < ns; ++l) {
    const __m512d xl = _mm512_set1_pd(px[l]), yl = _mm512_set1_pd(py[l]), zl = _mm512_set1_pd(pz[l]);
    for (int h = 0; h < 2; ++h) {
      const __m512d dx = _mm512_sub_pd(x[h], xl), dy = _mm512_sub_pd(y[h], yl), dz = _mm512_sub_pd(z[h], zl);
      const __m512d d = _mm512_sqrt_pd(
          _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(dx, dx), _mm512_mul_pd(dy, dy)), _mm512_mul_pd(dz, dz)));
      const __m512d inv = _mm512_div_pd(one, d);
      const __m512d inv3 = _mm512_mul_pd(_mm512_mul_pd(inv, inv), inv);
      in[h] = static_cast<__mmask8>(in[h] | _mm512_cmp_pd_mask(d, r, _CMP_LT_OQ));
      s0[h] = _mm512_add_pd(s0[h], inv);
      gx[h] = _mm512_add_pd(gx[h], _mm512_mul_pd(dx, inv3));
      gy[h] = _mm512_add_pd(gy[h], _mm512_mul_pd(dy, inv3));
      gz[h] = _mm512_add_pd(gz[h], _mm512_mul_pd(dz, inv3));
    }
  }
  for (int h = 0; h < 2; ++h) {
    _mm512_storeu_pd(s0_out + 8 * h, s0[h]);
    _mm512_storeu_pd(gx_out + 8 * h, gx[h]);
    _mm512_storeu_pd(gy_out + 8 * h, gy[h]);
    _mm512_storeu_pd(gz_out + 8 * h, gz[h]);
  }
  return static_cast<unsigned>(in[0]) | (static_cast<unsigned>(in[1]) << 8);
}

}  // namespace secular::ring_gradient_kernels
