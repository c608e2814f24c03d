// The C library's sine and cosine, four lanes to a ymm register, bit for
// bit: glibc's (2.36, sysdeps/ieee754/dbl-64/s_sin.c and s_sincos.c, LGPL
// 2.1 or later) in the form it runs on processors with AVX2 and FMA, the
// same table, constants, range reduction and fused operations, operation by
// operation. Every lane takes the library's path for its argument; all paths
// are formed and each lane's own is chosen, which costs a few operations but
// no branches.
//
// For translation units compiled with -mavx2 -mfma only, called only after
// the processor has been asked (library_sincos.hpp does both, with a check
// against the library at first use).
#pragma once

#include <immintrin.h>

#include <cmath>
#include <cstdint>

namespace lanes::avx2 {

// The library's table: for k = 0..109, sin(k/128) and cos(k/128), each as a
// leading double and its correction. The corrections are the table's own (a
// few differ by an ulp from the nearest double to the remainder), so they
// are kept as the library has them.
alignas(32) inline constexpr double sincos_table[440] = {
#include "library_sine_table.inc"
};

// The library's constants: the rounding shifts, the split of 2/pi and pi/2,
// and the polynomials of sine and cosine next to a table point and of the
// sine near zero.
inline constexpr double big = 0x1.8p45;    // rounds |x| to a multiple of 1/128
inline constexpr double toint = 0x1.8p52;  // rounds x 2/pi to an integer
inline constexpr double hpinv = 0x1.45f306dc9c883p-1;
inline constexpr double mp1 = 0x1.921fb58p0;
inline constexpr double mp2 = -0x1.dde973cp-27;
inline constexpr double pp3 = -0x1.cb3b398p-55;
inline constexpr double pp4 = -0x1.d747f23e32ed7p-83;
inline constexpr double hp0 = 0x1.921fb54442d18p0;  // pi/2 as two doubles
inline constexpr double hp1 = 0x1.1a62633145c07p-54;
inline constexpr double sn3 = -0x1.5555555555515p-3;
inline constexpr double sn5 = 0x1.11110e829872fp-7;
inline constexpr double cs2 = 0x1p-1;
inline constexpr double cs4 = -0x1.5555555555535p-5;
inline constexpr double cs6 = 0x1.6c16bedd9e239p-10;
inline constexpr double s1 = -0x1.5555555555555p-3;
inline constexpr double s2 = 0x1.1111111110ecep-7;
inline constexpr double s3 = -0x1.a01a019db08b8p-13;
inline constexpr double s4 = 0x1.71de27b9a7ed9p-19;
inline constexpr double s5 = -0x1.addffc2fcdf59p-26;
inline constexpr double taylor_limit = 0x1.020c49ba5e354p-3;  // 0.126

// High words of |x| (as the upper half of its bits) where the library
// changes method: below 2^-26 sin x = x (below 2^-27 cos x = 1, and the
// pair takes x and 1); below 0.855469 the sine and cosine next to a table
// point; up to 2.426265 the cofunctions of pi/2 - |x|; below 105414350 the
// reduction by three parts of pi/2 (beyond it the library's own reduction,
// which the lanes leave to the library).
inline constexpr std::int64_t tiny_sine_bits = 0x3e50000000000000;
inline constexpr std::int64_t tiny_cosine_bits = 0x3e40000000000000;
inline constexpr std::int64_t near_bits = 0x3feb600000000000;
inline constexpr std::int64_t cofunction_bits = 0x400368fd00000000;
inline constexpr std::int64_t reduction_bits = 0x419921fb00000000;

inline __m256d splat(double v) { return _mm256_set1_pd(v); }

inline __m256d copy_sign(__m256d magnitude, __m256d sign_of) {
  const __m256d sign = splat(-0.0);
  return _mm256_or_pd(_mm256_andnot_pd(sign, magnitude), _mm256_and_pd(sign, sign_of));
}

// Where each lane's |x| lies among the library's branches.
struct Branches {
  __m256d ax;                          // |x|
  __m256i bits;                        // its bits
  __m256i near, cofunction, reduced;   // all ones where the lane takes the branch
};

inline Branches branches_of(__m256d x) {
  Branches b;
  b.ax = _mm256_andnot_pd(splat(-0.0), x);
  b.bits = _mm256_castpd_si256(b.ax);
  b.near = _mm256_cmpgt_epi64(_mm256_set1_epi64x(near_bits), b.bits);
  b.cofunction = _mm256_andnot_si256(b.near, _mm256_cmpgt_epi64(_mm256_set1_epi64x(cofunction_bits), b.bits));
  b.reduced = _mm256_andnot_si256(_mm256_or_si256(b.near, b.cofunction), _mm256_set1_epi64x(-1));
  return b;
}

// Reduction by pi/2 in three parts (the library's reduce_sincos): x = n pi/2
// + a + da, n mod 4 in the low bits of n.
struct Reduction {
  __m256d a, da;
  __m256i n;
};

[[gnu::always_inline]] inline Reduction reduce(__m256d x) {
  const __m256d t = _mm256_fmadd_pd(x, splat(hpinv), splat(toint));
  const __m256d xn = _mm256_sub_pd(t, splat(toint));
  Reduction r;
  r.n = _mm256_and_si256(_mm256_castpd_si256(t), _mm256_set1_epi64x(3));
  __m256d y = _mm256_fnmadd_pd(xn, splat(mp1), x);
  y = _mm256_fnmadd_pd(xn, splat(mp2), y);
  const __m256d t2 = _mm256_fnmadd_pd(xn, splat(pp3), y);
  const __m256d db1 = _mm256_fnmadd_pd(splat(pp3), xn, _mm256_sub_pd(y, t2));
  r.a = _mm256_fnmadd_pd(xn, splat(pp4), t2);
  const __m256d db2 = _mm256_fnmadd_pd(xn, splat(pp4), _mm256_sub_pd(t2, r.a));
  r.da = _mm256_add_pd(db1, db2);
  return r;
}

// The library's do_sin(a, da) (its series below |a| = 0.126, else next to
// a table point) and do_cos(a, da) in every lane, from one table lookup.
struct Kernel {
  __m256d sine, cosine;
};

[[gnu::always_inline]] inline Kernel kernel(__m256d a, __m256d da) {
  const __m256d sign = splat(-0.0);
  const __m256d zero = _mm256_setzero_pd();
  const __m256d aa = _mm256_andnot_pd(sign, a);
  const __m256d use_taylor = _mm256_cmp_pd(splat(taylor_limit), aa, _CMP_GT_OQ);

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
  const __m256d cps =
      _mm256_mul_pd(xs2, _mm256_fmadd_pd(xs2, _mm256_fmadd_pd(xs2, splat(cs6), splat(cs4)), splat(cs2)));
  const __m256d cc = _mm256_fmadd_pd(rest, ds, cps);
  const __m256d cor_s = _mm256_fmadd_pd(ss, cs, _mm256_fnmadd_pd(cc, sn, _mm256_fmadd_pd(ss, ccs, ssn)));
  const __m256d sine_near = copy_sign(_mm256_add_pd(sn, cor_s), a);

  // Cosine next to the table point (the correction turns with a < 0).
  const __m256d dc = _mm256_blendv_pd(da, neg_da, _mm256_cmp_pd(a, zero, _CMP_LT_OQ));
  const __m256d xc = _mm256_add_pd(rest, dc);
  const __m256d xc2 = _mm256_mul_pd(xc, xc);
  const __m256d sc = _mm256_fmadd_pd(_mm256_mul_pd(xc, xc2), _mm256_fmadd_pd(xc2, splat(sn5), splat(sn3)), xc);
  const __m256d ccc =
      _mm256_mul_pd(xc2, _mm256_fmadd_pd(xc2, _mm256_fmadd_pd(xc2, splat(cs6), splat(cs4)), splat(cs2)));
  const __m256d cor_c = _mm256_fnmadd_pd(sc, sn, _mm256_fnmadd_pd(ccc, cs, _mm256_fnmadd_pd(sc, ssn, ccs)));

  // Sine by its series for |a| < 0.126.
  const __m256d a2 = _mm256_mul_pd(a, a);
  __m256d p = _mm256_fmadd_pd(a2, splat(s5), splat(s4));
  p = _mm256_fmadd_pd(a2, p, splat(s3));
  p = _mm256_fmadd_pd(a2, p, splat(s2));
  p = _mm256_fmadd_pd(a2, p, splat(s1));
  const __m256d series =
      _mm256_add_pd(_mm256_fmadd_pd(a2, _mm256_fmsub_pd(p, a, _mm256_mul_pd(da, splat(0.5))), da), a);

  return {_mm256_blendv_pd(sine_near, series, use_taylor), _mm256_add_pd(cs, cor_c)};
}

// Lanes whose quadrant n is odd (all ones), and n's bit 2 moved to the sign.
inline __m256d odd_quadrant(__m256i n) {
  return _mm256_castsi256_pd(
      _mm256_cmpeq_epi64(_mm256_and_si256(n, _mm256_set1_epi64x(1)), _mm256_set1_epi64x(1)));
}
inline __m256d quadrant_sign(__m256i n) {
  return _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_and_si256(n, _mm256_set1_epi64x(2)), 62));
}

// Four sines (the library's sin); every lane finite with |x| below 105414350.
[[gnu::always_inline]] inline __m256d sine4(__m256d x) {
  const Branches b = branches_of(x);
  const __m256i tiny = _mm256_cmpgt_epi64(_mm256_set1_epi64x(tiny_sine_bits), b.bits);
  const Reduction red = reduce(x);
  // Each lane's argument and correction: x and 0 next to zero, pi/2 - |x|
  // and the low part of pi/2 for the cofunction, the reduced pair beyond.
  const __m256d near_d = _mm256_castsi256_pd(b.near);
  const __m256d cof_d = _mm256_castsi256_pd(b.cofunction);
  const __m256d red_d = _mm256_castsi256_pd(b.reduced);
  __m256d a = _mm256_blendv_pd(red.a, _mm256_sub_pd(splat(hp0), b.ax), cof_d);
  a = _mm256_blendv_pd(a, x, near_d);
  __m256d da = _mm256_blendv_pd(red.da, splat(hp1), cof_d);
  da = _mm256_blendv_pd(da, _mm256_setzero_pd(), near_d);
  const __m256d use_cos = _mm256_or_pd(cof_d, _mm256_and_pd(red_d, odd_quadrant(red.n)));
  const Kernel k = kernel(a, da);
  __m256d r = _mm256_blendv_pd(k.sine, k.cosine, use_cos);
  // The cofunction takes the sign of x; the reduction's quadrants 2 and 3
  // turn the sign; below 2^-26 the sine is x itself.
  r = _mm256_blendv_pd(r, copy_sign(r, x), cof_d);
  r = _mm256_xor_pd(r, _mm256_and_pd(quadrant_sign(red.n), red_d));
  return _mm256_blendv_pd(r, x, _mm256_castsi256_pd(tiny));
}

// The kernels at the argument the library's cos and sincos give them: x
// and 0 next to zero; for the cofunction y = pi/2 - |x| and the low part of
// pi/2 added as a pair; the reduced pair beyond.
[[gnu::always_inline]] inline Kernel cosine_kernel(__m256d x, const Branches& b, const Reduction& red) {
  const __m256d near_d = _mm256_castsi256_pd(b.near);
  const __m256d cof_d = _mm256_castsi256_pd(b.cofunction);
  const __m256d y = _mm256_sub_pd(splat(hp0), b.ax);
  const __m256d ya = _mm256_add_pd(y, splat(hp1));
  const __m256d yda = _mm256_add_pd(_mm256_sub_pd(y, ya), splat(hp1));
  __m256d a = _mm256_blendv_pd(red.a, ya, cof_d);
  a = _mm256_blendv_pd(a, x, near_d);
  __m256d da = _mm256_blendv_pd(red.da, yda, cof_d);
  da = _mm256_blendv_pd(da, _mm256_setzero_pd(), near_d);
  return kernel(a, da);
}

// Four cosines (the library's cos); every lane finite with |x| below
// 105414350.
[[gnu::always_inline]] inline __m256d cosine4(__m256d x) {
  const Branches b = branches_of(x);
  const __m256i tiny = _mm256_cmpgt_epi64(_mm256_set1_epi64x(tiny_cosine_bits), b.bits);
  const Reduction red = reduce(x);
  const __m256d near_d = _mm256_castsi256_pd(b.near);
  const __m256d red_d = _mm256_castsi256_pd(b.reduced);
  // Quadrant n + 1: the cosine kernel where n is even.
  const __m256d odd = odd_quadrant(red.n);
  const __m256d use_cos = _mm256_or_pd(near_d, _mm256_andnot_pd(odd, red_d));
  const Kernel k = cosine_kernel(x, b, red);
  __m256d r = _mm256_blendv_pd(k.sine, k.cosine, use_cos);
  // (n + 1) & 2 turns the sign: quadrants 1 and 2.
  const __m256i n1 = _mm256_add_epi64(red.n, _mm256_set1_epi64x(1));
  r = _mm256_xor_pd(r, _mm256_and_pd(quadrant_sign(n1), red_d));
  return _mm256_blendv_pd(r, splat(1.0), _mm256_castsi256_pd(tiny));
}

// Four sines and cosines as the library's sincos gives them (its own
// branches: below 2^-27 x and 1; the cofunction pair from y = pi/2 - |x|
// and the low part of pi/2 added as a pair, for both), from one kernel.
// Every lane finite with |x| below 105414350.
[[gnu::always_inline]] inline void sincos4(__m256d x, __m256d& sine, __m256d& cosine) {
  const Branches b = branches_of(x);
  const __m256i tiny = _mm256_cmpgt_epi64(_mm256_set1_epi64x(tiny_cosine_bits), b.bits);
  const Reduction red = reduce(x);
  const __m256d cof_d = _mm256_castsi256_pd(b.cofunction);
  const __m256d red_d = _mm256_castsi256_pd(b.reduced);
  const Kernel k = cosine_kernel(x, b, red);
  // The sine takes the cosine kernel for the cofunction and odd quadrants,
  // the cosine the sine kernel there.
  const __m256d swap = _mm256_or_pd(cof_d, _mm256_and_pd(red_d, odd_quadrant(red.n)));
  __m256d s = _mm256_blendv_pd(k.sine, k.cosine, swap);
  __m256d c = _mm256_blendv_pd(k.cosine, k.sine, swap);
  s = _mm256_blendv_pd(s, copy_sign(s, x), cof_d);
  s = _mm256_xor_pd(s, _mm256_and_pd(quadrant_sign(red.n), red_d));
  const __m256i n1 = _mm256_add_epi64(red.n, _mm256_set1_epi64x(1));
  c = _mm256_xor_pd(c, _mm256_and_pd(quadrant_sign(n1), red_d));
  const __m256d tiny_d = _mm256_castsi256_pd(tiny);
  sine = _mm256_blendv_pd(s, x, tiny_d);
  cosine = _mm256_blendv_pd(c, splat(1.0), tiny_d);
}

// Lanes the functions above do not take (not finite, or |x| from 105414350
// on), as a 4-bit mask.
inline int outside_lanes(__m256d x) {
  const __m256i bits = _mm256_castpd_si256(_mm256_andnot_pd(splat(-0.0), x));
  return _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpgt_epi64(bits, _mm256_set1_epi64x(reduction_bits - 1))));
}

// x with the outside lanes set to 0, so that the lanes compute something
// harmless there.
inline __m256d inside_only(__m256d x, int outside) {
  const __m256i drop = _mm256_set_epi64x((outside & 8) ? -1 : 0, (outside & 4) ? -1 : 0, (outside & 2) ? -1 : 0,
                                         (outside & 1) ? -1 : 0);
  return _mm256_andnot_pd(_mm256_castsi256_pd(drop), x);
}

// `four` (sine4 or cosine4) of four lanes, any argument: lanes outside the
// range go to `library` (its sin or cos) one by one.
template <__m256d (*four)(__m256d), double (*library)(double)>
[[gnu::always_inline]] inline __m256d any4(__m256d x) {
  const int outside = outside_lanes(x);
  if (outside == 0) return four(x);
  alignas(32) double lane[4], value[4];
  _mm256_store_pd(lane, x);
  _mm256_store_pd(value, four(inside_only(x, outside)));
  for (int q = 0; q < 4; ++q)
    if (outside & (1 << q)) value[q] = library(lane[q]);
  return _mm256_load_pd(value);
}

// The sine and the cosine of four lanes, any argument.
[[gnu::always_inline]] inline __m256d any_sine4(__m256d x) { return any4<sine4, ::sin>(x); }
[[gnu::always_inline]] inline __m256d any_cosine4(__m256d x) { return any4<cosine4, ::cos>(x); }

[[gnu::always_inline]] inline void any_sincos4(__m256d x, __m256d& sine, __m256d& cosine) {
  const int outside = outside_lanes(x);
  if (outside == 0) {
    sincos4(x, sine, cosine);
    return;
  }
  alignas(32) double lane[4], s[4], c[4];
  _mm256_store_pd(lane, x);
  sincos4(inside_only(x, outside), sine, cosine);
  _mm256_store_pd(s, sine);
  _mm256_store_pd(c, cosine);
  for (int q = 0; q < 4; ++q)
    if (outside & (1 << q)) ::sincos(lane[q], &s[q], &c[q]);
  sine = _mm256_load_pd(s);
  cosine = _mm256_load_pd(c);
}

}  // namespace lanes::avx2
