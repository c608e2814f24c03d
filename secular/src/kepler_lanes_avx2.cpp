// The sine of these lanes reproduces the C library's, operation by
// operation: the GNU C Library 2.36, sysdeps/ieee754/dbl-64/s_sin.c as built
// for processors with AVX2 and FMA, with its table (sincostab.c, in
// library_sine_table.inc) and constants (usncs.h). IBM Accurate Mathematical
// Library, written by International Business Machines Corp.; Copyright (C)
// 2001-2022 Free Software Foundation, Inc. Licensed under the GNU Lesser
// General Public License, version 2.1 or later (LGPL-2.1-or-later); see NOTICE.
// Compiled with -mavx2 -mfma; called only where the processor has both.
#include <immintrin.h>

#include <cmath>
#include <cstdint>

#include "kepler_lanes.hpp"

namespace secular::kepler_lanes {

namespace {

// The library sine's table: for k = 0..109, sin(k/128) and cos(k/128), each
// as a leading double and its correction. The corrections are the table's
// own (a few differ by an ulp from the nearest double to the remainder), so
// they are kept as the library has them.
alignas(32) const double sincos_table[440] = {
#include "library_sine_table.inc"
};

// The library's constants: the rounding shifts, the split of 2/pi and pi/2,
// and the polynomials of sine and cosine next to a table point and of the
// sine near zero.
constexpr double big = 0x1.8p45;      // rounds |x| to a multiple of 1/128
constexpr double toint = 0x1.8p52;    // rounds x 2/pi to an integer
constexpr double hpinv = 0x1.45f306dc9c883p-1;
constexpr double mp1 = 0x1.921fb58p0;
constexpr double mp2 = -0x1.dde973cp-27;
constexpr double pp3 = -0x1.cb3b398p-55;
constexpr double pp4 = -0x1.d747f23e32ed7p-83;
constexpr double hp0 = 0x1.921fb54442d18p0;  // pi/2 as two doubles
constexpr double hp1 = 0x1.1a62633145c07p-54;
constexpr double sn3 = -0x1.5555555555515p-3;
constexpr double sn5 = 0x1.11110e829872fp-7;
constexpr double cs2 = 0x1p-1;
constexpr double cs4 = -0x1.5555555555535p-5;
constexpr double cs6 = 0x1.6c16bedd9e239p-10;
constexpr double s1 = -0x1.5555555555555p-3;
constexpr double s2 = 0x1.1111111110ecep-7;
constexpr double s3 = -0x1.a01a019db08b8p-13;
constexpr double s4 = 0x1.71de27b9a7ed9p-19;
constexpr double s5 = -0x1.addffc2fcdf59p-26;
constexpr double taylor_limit = 0x1.020c49ba5e354p-3;  // 0.126

// High words of |x| (as the upper half of its bits) where the library
// changes method: below 2^-26 sin x = x; below 0.855469 the sine next to a
// table point; up to 2.426265 the cosine of pi/2 - |x|; below 105414350 the
// reduction by three parts of pi/2.
constexpr std::int64_t tiny_bits = 0x3e50000000000000;
constexpr std::int64_t near_bits = 0x3feb600000000000;
constexpr std::int64_t cofunction_bits = 0x400368fd00000000;
constexpr std::int64_t reduction_bits = 0x419921fb00000000;

inline __m256d splat(double v) { return _mm256_set1_pd(v); }

inline __m256d copy_sign(__m256d magnitude, __m256d sign_of) {
  const __m256d sign = splat(-0.0);
  return _mm256_or_pd(_mm256_andnot_pd(sign, magnitude), _mm256_and_pd(sign, sign_of));
}

// Four sines; every lane finite with |x| below 105414350. Each lane takes
// the library's path for its x; all paths are formed and the lane's own is
// chosen, which costs a few operations but no branches.
[[gnu::always_inline]] inline __m256d sine4(__m256d x) {
  const __m256d sign = splat(-0.0);
  const __m256d zero = _mm256_setzero_pd();
  const __m256d ax = _mm256_andnot_pd(sign, x);
  const __m256i bits = _mm256_castpd_si256(ax);
  const __m256i tiny = _mm256_cmpgt_epi64(_mm256_set1_epi64x(tiny_bits), bits);
  const __m256i near = _mm256_cmpgt_epi64(_mm256_set1_epi64x(near_bits), bits);
  const __m256i cofunction =
      _mm256_andnot_si256(near, _mm256_cmpgt_epi64(_mm256_set1_epi64x(cofunction_bits), bits));
  const __m256i reduced = _mm256_andnot_si256(_mm256_or_si256(near, cofunction), _mm256_set1_epi64x(-1));

  // Reduction by pi/2 in three parts (formed in every lane, kept in some).
  const __m256d t = _mm256_fmadd_pd(x, splat(hpinv), splat(toint));
  const __m256d xn = _mm256_sub_pd(t, splat(toint));
  const __m256i n = _mm256_and_si256(_mm256_castpd_si256(t), _mm256_set1_epi64x(3));
  __m256d y = _mm256_fnmadd_pd(xn, splat(mp1), x);
  y = _mm256_fnmadd_pd(xn, splat(mp2), y);
  const __m256d t2 = _mm256_fnmadd_pd(xn, splat(pp3), y);
  const __m256d db1 = _mm256_fnmadd_pd(splat(pp3), xn, _mm256_sub_pd(y, t2));
  const __m256d b = _mm256_fnmadd_pd(xn, splat(pp4), t2);
  const __m256d db2 = _mm256_fnmadd_pd(xn, splat(pp4), _mm256_sub_pd(t2, b));
  const __m256d db = _mm256_add_pd(db1, db2);

  // Each lane's argument and correction: x and 0 next to zero, pi/2 - |x|
  // and the low part of pi/2 for the cofunction, the reduced pair beyond.
  const __m256d near_d = _mm256_castsi256_pd(near);
  const __m256d cof_d = _mm256_castsi256_pd(cofunction);
  const __m256d red_d = _mm256_castsi256_pd(reduced);
  __m256d a = _mm256_blendv_pd(b, _mm256_sub_pd(splat(hp0), ax), cof_d);
  a = _mm256_blendv_pd(a, x, near_d);
  __m256d da = _mm256_blendv_pd(db, splat(hp1), cof_d);
  da = _mm256_blendv_pd(da, zero, near_d);
  const __m256d odd = _mm256_castsi256_pd(_mm256_cmpeq_epi64(_mm256_and_si256(n, _mm256_set1_epi64x(1)),
                                                             _mm256_set1_epi64x(1)));
  const __m256d use_cos = _mm256_or_pd(cof_d, _mm256_and_pd(red_d, odd));
  const __m256d aa = _mm256_andnot_pd(sign, a);
  const __m256d use_taylor = _mm256_andnot_pd(use_cos, _mm256_cmp_pd(splat(taylor_limit), aa, _CMP_GT_OQ));

  // The table point nearest |a| and the rest of |a| from it.
  const __m256d u = _mm256_add_pd(aa, splat(big));
  const __m256d rest = _mm256_sub_pd(aa, _mm256_sub_pd(u, splat(big)));
  const __m256i index =
      _mm256_slli_epi64(_mm256_and_si256(_mm256_castpd_si256(u), _mm256_set1_epi64x(0xffffffff)), 2);
  // Each lane's four table entries lie together: four loads and a
  // transposition are cheaper than four gathers.
  alignas(32) std::int64_t at[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(at), index);
  const __m256d r0 = _mm256_load_pd(sincos_table + at[0]);
  const __m256d r1 = _mm256_load_pd(sincos_table + at[1]);
  const __m256d r2 = _mm256_load_pd(sincos_table + at[2]);
  const __m256d r3 = _mm256_load_pd(sincos_table + at[3]);
  const __m256d lo01 = _mm256_unpacklo_pd(r0, r1), hi01 = _mm256_unpackhi_pd(r0, r1);
  const __m256d lo23 = _mm256_unpacklo_pd(r2, r3), hi23 = _mm256_unpackhi_pd(r2, r3);
  const __m256d sn = _mm256_permute2f128_pd(lo01, lo23, 0x20);
  const __m256d cs = _mm256_permute2f128_pd(lo01, lo23, 0x31);
  const __m256d ssn = _mm256_permute2f128_pd(hi01, hi23, 0x20);
  const __m256d ccs = _mm256_permute2f128_pd(hi01, hi23, 0x31);
  const __m256d neg_da = _mm256_xor_pd(da, sign);

  // Sine next to the table point (the correction turns with a <= 0).
  const __m256d ds = _mm256_blendv_pd(neg_da, da, _mm256_cmp_pd(a, zero, _CMP_GT_OQ));
  const __m256d xs2 = _mm256_mul_pd(rest, rest);
  const __m256d ss = _mm256_add_pd(
      rest, _mm256_fmadd_pd(_mm256_mul_pd(rest, xs2), _mm256_fmadd_pd(xs2, splat(sn5), splat(sn3)), ds));
  const __m256d cps = _mm256_mul_pd(
      xs2, _mm256_fmadd_pd(xs2, _mm256_fmadd_pd(xs2, splat(cs6), splat(cs4)), splat(cs2)));
  const __m256d cc = _mm256_fmadd_pd(rest, ds, cps);
  const __m256d cor_s =
      _mm256_fmadd_pd(ss, cs, _mm256_fnmadd_pd(cc, sn, _mm256_fmadd_pd(ss, ccs, ssn)));
  const __m256d sine_near = copy_sign(_mm256_add_pd(sn, cor_s), a);

  // Cosine next to the table point (the correction turns with a < 0).
  const __m256d dc = _mm256_blendv_pd(da, neg_da, _mm256_cmp_pd(a, zero, _CMP_LT_OQ));
  const __m256d xc = _mm256_add_pd(rest, dc);
  const __m256d xc2 = _mm256_mul_pd(xc, xc);
  const __m256d sc = _mm256_fmadd_pd(_mm256_mul_pd(xc, xc2), _mm256_fmadd_pd(xc2, splat(sn5), splat(sn3)), xc);
  const __m256d ccc = _mm256_mul_pd(
      xc2, _mm256_fmadd_pd(xc2, _mm256_fmadd_pd(xc2, splat(cs6), splat(cs4)), splat(cs2)));
  const __m256d cor_c =
      _mm256_fnmadd_pd(sc, sn, _mm256_fnmadd_pd(ccc, cs, _mm256_fnmadd_pd(sc, ssn, ccs)));
  const __m256d cosine_near = _mm256_add_pd(cs, cor_c);

  // Sine by its series for |a| < 0.126.
  const __m256d a2 = _mm256_mul_pd(a, a);
  __m256d p = _mm256_fmadd_pd(a2, splat(s5), splat(s4));
  p = _mm256_fmadd_pd(a2, p, splat(s3));
  p = _mm256_fmadd_pd(a2, p, splat(s2));
  p = _mm256_fmadd_pd(a2, p, splat(s1));
  const __m256d series =
      _mm256_add_pd(_mm256_fmadd_pd(a2, _mm256_fmsub_pd(p, a, _mm256_mul_pd(da, splat(0.5))), da), a);

  __m256d r = _mm256_blendv_pd(sine_near, series, use_taylor);
  r = _mm256_blendv_pd(r, cosine_near, use_cos);
  // The cofunction takes the sign of x; the reduction's quadrants 2 and 3
  // turn the sign; below 2^-26 the sine is x itself.
  r = _mm256_blendv_pd(r, copy_sign(r, x), cof_d);
  const __m256d turn = _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_and_si256(n, _mm256_set1_epi64x(2)), 62));
  r = _mm256_xor_pd(r, _mm256_and_pd(turn, red_d));
  return _mm256_blendv_pd(r, x, _mm256_castsi256_pd(tiny));
}

// Lanes the sine above does not take (not finite, or |x| from 105414350 on).
inline int outside_lanes(__m256d x) {
  const __m256i bits = _mm256_castpd_si256(_mm256_andnot_pd(splat(-0.0), x));
  return _mm256_movemask_pd(
      _mm256_castsi256_pd(_mm256_cmpgt_epi64(bits, _mm256_set1_epi64x(reduction_bits - 1))));
}

// The sine of four lanes, any argument: lanes outside the range go to the
// library one by one.
[[gnu::always_inline]] inline __m256d any_sine4(__m256d x) {
  const int outside = outside_lanes(x);
  if (outside == 0) return sine4(x);
  alignas(32) double lane[4], value[4];
  _mm256_store_pd(lane, x);
  _mm256_store_pd(value, sine4(_mm256_andnot_pd(_mm256_castsi256_pd(_mm256_set_epi64x(
                                                     (outside & 8) ? -1 : 0, (outside & 4) ? -1 : 0,
                                                     (outside & 2) ? -1 : 0, (outside & 1) ? -1 : 0)),
                                                 x)));
  for (int q = 0; q < 4; ++q)
    if (outside & (1 << q)) value[q] = std::sin(lane[q]);
  return _mm256_load_pd(value);
}

}  // namespace

void library_sine_avx2(const double* x, double* out, int n) {
  int k = 0;
  for (; k + 4 <= n; k += 4) _mm256_storeu_pd(out + k, any_sine4(_mm256_loadu_pd(x + k)));
  if (k < n) {
    alignas(32) double lane[4] = {0.0, 0.0, 0.0, 0.0}, value[4];
    for (int q = 0; k + q < n; ++q) lane[q] = x[k + q];
    _mm256_store_pd(value, any_sine4(_mm256_load_pd(lane)));
    for (int q = 0; k + q < n; ++q) out[k + q] = value[q];
  }
}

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
