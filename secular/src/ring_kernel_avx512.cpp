// The ring kernel on AVX-512: sixteen body samples in two zmm registers.
// Compiled with -mavx512f (no FMA contraction: -ffp-contract=off) and called
// only on processors that have AVX-512F.
// GCC 12 takes the deliberately undefined pass-through operand of the
// square root intrinsic for an uninitialised value.
#if defined(__GNUC__) && !defined(__clang__)  // clang has no such warning
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include "ring_kernels.hpp"

namespace secular::ring_kernels {

namespace {

template <bool Watch>
unsigned sums(const double* bx, const double* by, const double* bz, const double* px, const double* py,
              const double* pz, int ns, double radius, double* out) {
  const __m512d x0 = _mm512_loadu_pd(bx), x1 = _mm512_loadu_pd(bx + 8);
  const __m512d y0 = _mm512_loadu_pd(by), y1 = _mm512_loadu_pd(by + 8);
  const __m512d z0 = _mm512_loadu_pd(bz), z1 = _mm512_loadu_pd(bz + 8);
  const __m512d one = _mm512_set1_pd(1.0);
  const __m512d r = _mm512_set1_pd(radius);
  __m512d acc0 = _mm512_setzero_pd(), acc1 = _mm512_setzero_pd();
  __mmask8 in0 = 0, in1 = 0;
  for (int l = 0; l < ns; ++l) {
    const __m512d xl = _mm512_set1_pd(px[l]);
    const __m512d yl = _mm512_set1_pd(py[l]);
    const __m512d zl = _mm512_set1_pd(pz[l]);
    const __m512d dx0 = _mm512_sub_pd(x0, xl), dx1 = _mm512_sub_pd(x1, xl);
    const __m512d dy0 = _mm512_sub_pd(y0, yl), dy1 = _mm512_sub_pd(y1, yl);
    const __m512d dz0 = _mm512_sub_pd(z0, zl), dz1 = _mm512_sub_pd(z1, zl);
    const __m512d d0 = _mm512_sqrt_pd(_mm512_add_pd(
        _mm512_add_pd(_mm512_mul_pd(dx0, dx0), _mm512_mul_pd(dy0, dy0)), _mm512_mul_pd(dz0, dz0)));
    const __m512d d1 = _mm512_sqrt_pd(_mm512_add_pd(
        _mm512_add_pd(_mm512_mul_pd(dx1, dx1), _mm512_mul_pd(dy1, dy1)), _mm512_mul_pd(dz1, dz1)));
    if constexpr (Watch) {
      in0 = static_cast<__mmask8>(in0 | _mm512_cmp_pd_mask(d0, r, _CMP_LT_OQ));
      in1 = static_cast<__mmask8>(in1 | _mm512_cmp_pd_mask(d1, r, _CMP_LT_OQ));
    }
    acc0 = _mm512_add_pd(acc0, _mm512_div_pd(one, d0));
    acc1 = _mm512_add_pd(acc1, _mm512_div_pd(one, d1));
  }
  _mm512_storeu_pd(out, acc0);
  _mm512_storeu_pd(out + 8, acc1);
  if constexpr (Watch) return static_cast<unsigned>(in0) | (static_cast<unsigned>(in1) << 8);
  return 0;
}

}  // namespace

unsigned ring_sums_avx512(const double* bx, const double* by, const double* bz, const double* px,
                          const double* py, const double* pz, int ns, bool watch, double radius,
                          double* out) {
  return watch ? sums<true>(bx, by, bz, px, py, pz, ns, radius, out)
               : sums<false>(bx, by, bz, px, py, pz, ns, radius, out);
}

}  // namespace secular::ring_kernels
