// The ring kernel on AVX2: eight body samples in two ymm registers. Compiled
// with -mavx2 (no FMA: the products and sums stay separately rounded) and
// called only on processors that have AVX2.
#include <immintrin.h>

#include "ring_kernels.hpp"

namespace secular::ring_kernels {

namespace {

// Two independent groups of four lanes per planet sample: the broadcasts of
// the planet's position are shared and two square roots and divisions are in
// flight at once; each accumulator still takes its lane's terms in order l.
template <bool Watch>
unsigned sums(const double* bx, const double* by, const double* bz, const double* px, const double* py,
              const double* pz, int ns, double radius, double* out) {
  const __m256d x0 = _mm256_loadu_pd(bx), x1 = _mm256_loadu_pd(bx + 4);
  const __m256d y0 = _mm256_loadu_pd(by), y1 = _mm256_loadu_pd(by + 4);
  const __m256d z0 = _mm256_loadu_pd(bz), z1 = _mm256_loadu_pd(bz + 4);
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d r = _mm256_set1_pd(radius);
  __m256d acc0 = _mm256_setzero_pd(), acc1 = _mm256_setzero_pd();
  __m256d in0 = _mm256_setzero_pd(), in1 = _mm256_setzero_pd();
  for (int l = 0; l < ns; ++l) {
    const __m256d xl = _mm256_broadcast_sd(px + l);
    const __m256d yl = _mm256_broadcast_sd(py + l);
    const __m256d zl = _mm256_broadcast_sd(pz + l);
    const __m256d dx0 = _mm256_sub_pd(x0, xl), dx1 = _mm256_sub_pd(x1, xl);
    const __m256d dy0 = _mm256_sub_pd(y0, yl), dy1 = _mm256_sub_pd(y1, yl);
    const __m256d dz0 = _mm256_sub_pd(z0, zl), dz1 = _mm256_sub_pd(z1, zl);
    const __m256d d0 = _mm256_sqrt_pd(_mm256_add_pd(
        _mm256_add_pd(_mm256_mul_pd(dx0, dx0), _mm256_mul_pd(dy0, dy0)), _mm256_mul_pd(dz0, dz0)));
    const __m256d d1 = _mm256_sqrt_pd(_mm256_add_pd(
        _mm256_add_pd(_mm256_mul_pd(dx1, dx1), _mm256_mul_pd(dy1, dy1)), _mm256_mul_pd(dz1, dz1)));
    if constexpr (Watch) {
      in0 = _mm256_or_pd(in0, _mm256_cmp_pd(d0, r, _CMP_LT_OQ));
      in1 = _mm256_or_pd(in1, _mm256_cmp_pd(d1, r, _CMP_LT_OQ));
    }
    acc0 = _mm256_add_pd(acc0, _mm256_div_pd(one, d0));
    acc1 = _mm256_add_pd(acc1, _mm256_div_pd(one, d1));
  }
  _mm256_storeu_pd(out, acc0);
  _mm256_storeu_pd(out + 4, acc1);
  if constexpr (Watch)
    return static_cast<unsigned>(_mm256_movemask_pd(in0)) |
           (static_cast<unsigned>(_mm256_movemask_pd(in1)) << 4);
  return 0;
}

}  // namespace

unsigned ring_sums_avx2(const double* bx, const double* by, const double* bz, const double* px,
                        const double* py, const double* pz, int ns, bool watch, double radius, double* out) {
  return watch ? sums<true>(bx, by, bz, px, py, pz, ns, radius, out)
               : sums<false>(bx, by, bz, px, py, pz, ns, radius, out);
}

}  // namespace secular::ring_kernels
