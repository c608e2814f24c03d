// The ring kernel on SSE2 (every x86-64 processor has it): four body samples
// in two xmm registers.
#include "ring_kernels.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace secular::ring_kernels {

#if defined(__SSE2__)

namespace {

template <bool Watch>
unsigned sums(const double* bx, const double* by, const double* bz, const double* px, const double* py,
              const double* pz, int ns, double radius, double* out) {
  const __m128d x01 = _mm_loadu_pd(bx), x23 = _mm_loadu_pd(bx + 2);
  const __m128d y01 = _mm_loadu_pd(by), y23 = _mm_loadu_pd(by + 2);
  const __m128d z01 = _mm_loadu_pd(bz), z23 = _mm_loadu_pd(bz + 2);
  const __m128d one = _mm_set1_pd(1.0);
  const __m128d r = _mm_set1_pd(radius);
  __m128d acc01 = _mm_setzero_pd(), acc23 = _mm_setzero_pd();
  __m128d in01 = _mm_setzero_pd(), in23 = _mm_setzero_pd();
  for (int l = 0; l < ns; ++l) {
    const __m128d xl = _mm_set1_pd(px[l]);
    const __m128d yl = _mm_set1_pd(py[l]);
    const __m128d zl = _mm_set1_pd(pz[l]);
    const __m128d dx01 = _mm_sub_pd(x01, xl), dx23 = _mm_sub_pd(x23, xl);
    const __m128d dy01 = _mm_sub_pd(y01, yl), dy23 = _mm_sub_pd(y23, yl);
    const __m128d dz01 = _mm_sub_pd(z01, zl), dz23 = _mm_sub_pd(z23, zl);
    const __m128d d01 = _mm_sqrt_pd(
        _mm_add_pd(_mm_add_pd(_mm_mul_pd(dx01, dx01), _mm_mul_pd(dy01, dy01)), _mm_mul_pd(dz01, dz01)));
    const __m128d d23 = _mm_sqrt_pd(
        _mm_add_pd(_mm_add_pd(_mm_mul_pd(dx23, dx23), _mm_mul_pd(dy23, dy23)), _mm_mul_pd(dz23, dz23)));
    if constexpr (Watch) {
      in01 = _mm_or_pd(in01, _mm_cmplt_pd(d01, r));
      in23 = _mm_or_pd(in23, _mm_cmplt_pd(d23, r));
    }
    acc01 = _mm_add_pd(acc01, _mm_div_pd(one, d01));
    acc23 = _mm_add_pd(acc23, _mm_div_pd(one, d23));
  }
  _mm_storeu_pd(out, acc01);
  _mm_storeu_pd(out + 2, acc23);
  if constexpr (Watch)
    return static_cast<unsigned>(_mm_movemask_pd(in01)) | (static_cast<unsigned>(_mm_movemask_pd(in23)) << 2);
  return 0;
}

}  // namespace

unsigned ring_sums_sse2(const double* bx, const double* by, const double* bz, const double* px,
                        const double* py, const double* pz, int ns, bool watch, double radius, double* out) {
  return watch ? sums<true>(bx, by, bz, px, py, pz, ns, radius, out)
               : sums<false>(bx, by, bz, px, py, pz, ns, radius, out);
}

#else

// Without SSE2 the path is never chosen (sum_path_available says so).
unsigned ring_sums_sse2(const double*, const double*, const double*, const double*, const double*,
                        const double*, int, bool, double, double*) {
  return 0;
}

#endif

}  // namespace secular::ring_kernels
