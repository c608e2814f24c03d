// The sine of these lanes (the shared lanes' any_sine4) reproduces the C
// library's, operation by operation: the GNU C Library 2.36,
// sysdeps/ieee754/dbl-64/s_sin.c as built for processors with AVX2 and FMA,
// with its table (sincostab.c, in lanes/library_sine_table.inc) and
// constants (usncs.h). IBM Accurate Mathematical Library, written by
// International Business Machines Corp.; Copyright (C) 2001-2022 Free
// Software Foundation, Inc. Licensed under the GNU Lesser General Public
// License, version 2.1 or later (LGPL-2.1-or-later); see NOTICE.
// Compiled with -mavx2 -mfma; called only where the processor has both.
#include <immintrin.h>

#include <cmath>
#include <cstdint>

#include "kepler_lanes.hpp"
#include "lanes/library_sincos_avx2.hpp"

namespace secular::kepler_lanes {

// The library's sine in four lanes (shared with the line search's fits).
using lanes::avx2::any_sine4;

namespace {

// Lanes in flight: independent groups of four, so that the sines of one
// group run while another's wait on their results.
constexpr int groups = 4;
constexpr int lanes = 4 * groups;

// Samples waiting, being substituted and done: a lane that settles hands
// its value back and takes the next sample, so no lane idles while
// samples wait.
struct LaneState {
  alignas(32) double m[lanes];
  alignas(32) double e_prev[lanes];
  long start[lanes];  // the step count when the lane took its sample
  int owner[lanes];   // the sample in the lane, -1 for none
};

}  // namespace

int substitute_avx2(const double* M, const int* order, int n, double e, long step_limit, double* E,
                    unsigned char* settled_flags) {
  if (n <= 0) return -1;
  LaneState st;
  int next = 0, active = 0;
  long step = 0;
  auto take = [&](int l) {
    if (next < n) {
      const int k = order[next];
      st.owner[l] = k;
      st.m[l] = M[k];
      st.e_prev[l] = E[k];
      st.start[l] = step;
      ++next;
      ++active;
    } else {
      st.owner[l] = -1;
      st.m[l] = 0.0;
      st.e_prev[l] = 0.0;
      st.start[l] = step;
    }
  };
  for (int l = 0; l < lanes; ++l) take(l);
  long oldest = 0;  // the earliest start among lanes holding a sample

  const __m256d ev = _mm256_set1_pd(e);
  const __m256d tolerance = _mm256_set1_pd(1e-12);
  const __m256d sign = _mm256_set1_pd(-0.0);
  __m256d vm[groups], ve[groups];
  int busy[groups];  // lane bits holding a sample
  auto load = [&](int g) {
    vm[g] = _mm256_load_pd(st.m + 4 * g);
    ve[g] = _mm256_load_pd(st.e_prev + 4 * g);
    busy[g] = 0;
    for (int q = 0; q < 4; ++q)
      if (st.owner[4 * g + q] >= 0) busy[g] |= 1 << q;
  };
  for (int g = 0; g < groups; ++g) load(g);

  while (active > 0) {
    // One substitution in every lane: E_next = M + e sin E_prev, settled
    // once |E_next - E_prev| > 1e-12 fails (as it does for a NaN).
    int settled[groups];
    int any = 0;
    for (int g = 0; g < groups; ++g) {
      const __m256d s = any_sine4(ve[g]);
      const __m256d next_e = _mm256_add_pd(vm[g], _mm256_mul_pd(ev, s));
      const __m256d moving =
          _mm256_cmp_pd(_mm256_andnot_pd(sign, _mm256_sub_pd(next_e, ve[g])), tolerance, _CMP_GT_OQ);
      ve[g] = next_e;
      settled[g] = ~_mm256_movemask_pd(moving) & busy[g];
      any |= settled[g];
    }
    ++step;
    if (any != 0) {
      for (int g = 0; g < groups; ++g) {
        if (settled[g] == 0) continue;
        _mm256_store_pd(st.e_prev + 4 * g, ve[g]);
        for (int q = 0; q < 4; ++q) {
          if (!(settled[g] & (1 << q))) continue;
          const int l = 4 * g + q;
          E[st.owner[l]] = st.e_prev[l];
          settled_flags[st.owner[l]] = 1;
          --active;
          take(l);
        }
        load(g);
      }
      oldest = step;
      for (int l = 0; l < lanes; ++l)
        if (st.owner[l] >= 0 && st.start[l] < oldest) oldest = st.start[l];
    }
    // A lane that has taken step_limit substitutions without settling ends
    // the work: the caller meets the first such sample in order.
    if (active > 0 && step - oldest >= step_limit) {
      for (int l = 0; l < lanes; ++l)
        if (st.owner[l] >= 0 && step - st.start[l] >= step_limit) return st.owner[l];
    }
  }
  return -1;
}

}  // namespace secular::kepler_lanes
