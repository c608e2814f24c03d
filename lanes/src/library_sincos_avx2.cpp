// Compiled with -mavx2 -mfma; called only where the processor has both.
#include "lanes/library_sincos_avx2.hpp"

#include "lanes/library_sincos.hpp"

namespace lanes {

namespace {

// The whole blocks of four, then the rest in one padded block. Each block
// is loaded before anything of it is stored, so out may be x.
template <class Four>
void each_four(const double* x, double* out, int n, Four four) {
  int k = 0;
  for (; k + 4 <= n; k += 4) _mm256_storeu_pd(out + k, four(_mm256_loadu_pd(x + k)));
  if (k < n) {
    alignas(32) double lane[4] = {0.0, 0.0, 0.0, 0.0}, value[4];
    for (int q = 0; k + q < n; ++q) lane[q] = x[k + q];
    _mm256_store_pd(value, four(_mm256_load_pd(lane)));
    for (int q = 0; k + q < n; ++q) out[k + q] = value[q];
  }
}

}  // namespace

void library_sine_avx2(const double* x, double* out, int n) {
  each_four(x, out, n, [](__m256d v) { return avx2::any_sine4(v); });
}

void library_cosine_avx2(const double* x, double* out, int n) {
  each_four(x, out, n, [](__m256d v) { return avx2::any_cosine4(v); });
}

void library_sincos_avx2(const double* x, double* sine, double* cosine, int n) {
  int k = 0;
  __m256d s, c;
  for (; k + 4 <= n; k += 4) {
    avx2::any_sincos4(_mm256_loadu_pd(x + k), s, c);
    _mm256_storeu_pd(sine + k, s);
    _mm256_storeu_pd(cosine + k, c);
  }
  if (k < n) {
    alignas(32) double lane[4] = {0.0, 0.0, 0.0, 0.0}, sv[4], cv[4];
    for (int q = 0; k + q < n; ++q) lane[q] = x[k + q];
    avx2::any_sincos4(_mm256_load_pd(lane), s, c);
    _mm256_store_pd(sv, s);
    _mm256_store_pd(cv, c);
    for (int q = 0; k + q < n; ++q) {
      sine[k + q] = sv[q];
      cosine[k + q] = cv[q];
    }
  }
}

}  // namespace lanes
