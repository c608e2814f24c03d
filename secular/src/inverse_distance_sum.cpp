#include "secular/inverse_distance_sum.hpp"
#include "secular/reference_loops.hpp"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace secular {

namespace {

long triple_key(const RingPairs& r, int j, int c, int p) {
  return (static_cast<long>(j) * r.copies + c) * r.planets + p;
}

// The reference loop, exactly as the average is written: j, c, p, l (order
// fixed: see EXACTNESS).
template <bool Watch>
CloseApproach plain_sums(const RingPairs& r, int j_begin, int j_end, const double* hill_radius,
                         CopyPlanetTable& sums) {
  CloseApproach close;
  const OrbitSamples& s = *r.samples;
  for (int j = j_begin; j < j_end; ++j) {
    for (int c = 0; c < r.copies; ++c) {
      const int body = r.first_body_slot + c;
      const double x = s.x_ring(body)[j];
      const double y = s.y_ring(body)[j];
      const double z = s.z_ring(body)[j];
      for (int p = 0; p < r.planets; ++p) {
        const int planet = r.first_planet_slot + p;
        const double* px = s.x_ring(planet);
        const double* py = s.y_ring(planet);
        const double* pz = s.z_ring(planet);
        double acc = 0.0;
        for (int l = 0; l < r.ns; ++l) {
          const double dx = x - px[l];
          const double dy = y - py[l];
          const double dz = z - pz[l];
          const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
          if constexpr (Watch) {
            if (d < hill_radius[p]) {
              close.key = triple_key(r, j, c, p);
              close.planet = p;
            }
          }
          acc += 1.0 / d;
        }
        sums[c][p] += acc;
      }
    }
  }
  return close;
}

#if defined(__SSE2__)

// Four body samples j..j+3 of one copy against one planet ring at a time:
// four independent sequential sums over l in two SSE2 registers. Square root
// and division are correctly rounded in every lane, so each lane is the plain
// loop's value bit for bit.
constexpr int group = 4;

template <bool Watch>
CloseApproach grouped_sums(const RingPairs& r, const double* hill_radius, CopyPlanetTable& sums) {
  CloseApproach close;
  const OrbitSamples& s = *r.samples;
  const __m128d one = _mm_set1_pd(1.0);
  int j = r.j_begin;
  for (; j + group <= r.j_end; j += group) {
    for (int c = 0; c < r.copies; ++c) {
      const int body = r.first_body_slot + c;
      const __m128d x01 = _mm_loadu_pd(s.x_ring(body) + j);
      const __m128d x23 = _mm_loadu_pd(s.x_ring(body) + (j + 2));
      const __m128d y01 = _mm_loadu_pd(s.y_ring(body) + j);
      const __m128d y23 = _mm_loadu_pd(s.y_ring(body) + (j + 2));
      const __m128d z01 = _mm_loadu_pd(s.z_ring(body) + j);
      const __m128d z23 = _mm_loadu_pd(s.z_ring(body) + (j + 2));
      for (int p = 0; p < r.planets; ++p) {
        const int planet = r.first_planet_slot + p;
        const double* px = s.x_ring(planet);
        const double* py = s.y_ring(planet);
        const double* pz = s.z_ring(planet);
        __m128d acc01 = _mm_setzero_pd();
        __m128d acc23 = _mm_setzero_pd();
        __m128d radius = _mm_set1_pd(Watch ? hill_radius[p] : 0.0);
        int inside = 0;
        for (int l = 0; l < r.ns; ++l) {
          const __m128d xl = _mm_set1_pd(px[l]);
          const __m128d yl = _mm_set1_pd(py[l]);
          const __m128d zl = _mm_set1_pd(pz[l]);
          const __m128d dx01 = _mm_sub_pd(x01, xl), dx23 = _mm_sub_pd(x23, xl);
          const __m128d dy01 = _mm_sub_pd(y01, yl), dy23 = _mm_sub_pd(y23, yl);
          const __m128d dz01 = _mm_sub_pd(z01, zl), dz23 = _mm_sub_pd(z23, zl);
          const __m128d d01 = _mm_sqrt_pd(_mm_add_pd(
              _mm_add_pd(_mm_mul_pd(dx01, dx01), _mm_mul_pd(dy01, dy01)), _mm_mul_pd(dz01, dz01)));
          const __m128d d23 = _mm_sqrt_pd(_mm_add_pd(
              _mm_add_pd(_mm_mul_pd(dx23, dx23), _mm_mul_pd(dy23, dy23)), _mm_mul_pd(dz23, dz23)));
          if constexpr (Watch) {
            inside |= _mm_movemask_pd(_mm_cmplt_pd(d01, radius)) |
                      (_mm_movemask_pd(_mm_cmplt_pd(d23, radius)) << 2);
          }
          acc01 = _mm_add_pd(acc01, _mm_div_pd(one, d01));
          acc23 = _mm_add_pd(acc23, _mm_div_pd(one, d23));
        }
        alignas(16) double a[group];
        _mm_store_pd(a, acc01);
        _mm_store_pd(a + 2, acc23);
        for (int k = 0; k < group; ++k) sums[c][p] += a[k];
        if constexpr (Watch) {
          // Only the latest body sample of the group with a close pair counts.
          for (int k = group - 1; k >= 0; --k) {
            if (inside & (1 << k)) {
              const long key = triple_key(r, j + k, c, p);
              if (key > close.key) close = {key, p};
              break;
            }
          }
        }
      }
    }
  }
  // The remaining body samples, after all grouped ones, in the plain order.
  const CloseApproach tail = plain_sums<Watch>(r, j, r.j_end, hill_radius, sums);
  if (tail.key > close.key) close = tail;
  return close;
}

#else

template <bool Watch>
CloseApproach grouped_sums(const RingPairs& r, const double* hill_radius, CopyPlanetTable& sums) {
  return plain_sums<Watch>(r, r.j_begin, r.j_end, hill_radius, sums);
}

#endif

}  // namespace

void add_inverse_distances(const RingPairs& rings, CopyPlanetTable& sums) {
  grouped_sums<false>(rings, nullptr, sums);
}

void add_inverse_distances_plain(const RingPairs& rings, CopyPlanetTable& sums) {
  plain_sums<false>(rings, rings.j_begin, rings.j_end, nullptr, sums);
}

CloseApproach add_inverse_distances_watched(const RingPairs& rings, const double* hill_radius,
                                            CopyPlanetTable& sums) {
  return grouped_sums<true>(rings, hill_radius, sums);
}

CloseApproach add_inverse_distances_watched_plain(const RingPairs& rings, const double* hill_radius,
                                                  CopyPlanetTable& sums) {
  return plain_sums<true>(rings, rings.j_begin, rings.j_end, hill_radius, sums);
}

}  // namespace secular
