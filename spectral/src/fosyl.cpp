#include "spectral/fosyl.hpp"

#include <cmath>

#include "angle_lanes.hpp"
#include "fit_lanes.hpp"
#include "lanes/library_sincos.hpp"
#include "spectral/two_pi_remainder.hpp"

namespace spectral {

bool angle_lanes_available() {
#if defined(SUITE_X86_ANGLES)
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
#else
  return false;
#endif
}

#if !defined(SUITE_X86_ANGLES)
void reduce_angles_avx2(const double*, double, double*, int) {}
void fit_sums_four_avx2(const double*, const double*, const double*, std::int32_t, const double*, double*, double*,
                        double (*)[4]) {}
void model_square_four_avx2(const double*, std::int32_t, const double*, const double*, const double*,
                            const double*, const double*, double*) {}
#endif

namespace {

// The weighted normal equations with 1 for the sum of the weights, by
// Cramer's rule (A, B, C; Q is left to the caller).
FitResult solve_normal_equations(double Sc, double Ss, double Scc, double Scs, double Sss, double Syc, double Sys,
                                 double vm) {
  const double M1 = Scc * Sss - Scs * Scs;
  const double M2 = Sc * Sss - Scs * Ss;
  const double M3 = Sc * Scs - Scc * Ss;
  const double D = (M1 - Sc * M2) + Ss * M3;
  const double N1 = Syc * Sss - Scs * Sys;
  const double N2 = Syc * Scs - Scc * Sys;
  const double P1 = Sc * Sys - Syc * Ss;

  FitResult r;
  r.A = ((vm * M1 - Sc * N1) + Ss * N2) / D;
  r.B = ((N1 - vm * M2) + Ss * P1) / D;
  r.C = (((Scc * Sys - Syc * Scs) - Sc * P1) + vm * M3) / D;
  return r;
}

}  // namespace

FitResult fosyl(const FitSeries& series, double f, FitScratch& scratch) {
  const std::int32_t n = series.count;
  const double two_pi = series.two_pi;
  const double* t = series.time.data();
  const double* w = series.weight.data();
  const double* y = series.weighted_value.data();
  double* cs = scratch.cos_theta.data();
  double* sn = scratch.sin_theta.data();

  // The angles, reduced by the truncated remainder (sign of the product
  // kept); the programs' 2 pi takes the exact fast remainder (the same bits
  // as fmod). They wait in the cosine table for their sine and cosine.
  // Four at a time where the processor has AVX2 (the same bits).
  const bool fast_remainder = two_pi == reduction_two_pi && !series.library_remainder;
  if (fast_remainder && !series.scalar_angles && angle_lanes_available()) {
    reduce_angles_avx2(t, f, cs, n);
  } else {
    for (std::int32_t i = 0; i < n; ++i) {
      const double angle = (two_pi * t[i]) * f;
      cs[i] = fast_remainder ? two_pi_remainder(angle) : std::fmod(angle, two_pi);
    }
  }
  // Sine and cosine of each angle once: the library's sincos (the fit has
  // always taken its pair), in vector lanes where they give its bits, else
  // one angle after another.
  if (series.scalar_angles) {
    for (std::int32_t i = 0; i < n; ++i) {
      const double theta = cs[i];
      ::sincos(theta, &sn[i], &cs[i]);
    }
  } else {
    lanes::library_sincos(cs, sn, cs, n);
  }
  // The seven sums in index order.
  double Sc = 0, Ss = 0, Scc = 0, Scs = 0, Sss = 0, Syc = 0, Sys = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    const double c = cs[i], s = sn[i];
    const double wi = w[i];
    Sc += wi * c;
    Ss += wi * s;
    Scc += wi * (c * c);
    Scs += (wi * c) * s;
    Sss += wi * (s * s);
    Syc += y[i] * c;
    Sys += y[i] * s;
  }

  FitResult r = solve_normal_equations(Sc, Ss, Scc, Scs, Sss, Syc, Sys, series.weighted_mean);

  double Q = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    const double m = (r.A + r.B * cs[i]) + r.C * sn[i];
    Q += w[i] * (m * m);
  }
  r.Q = Q;
  return r;
}

}  // namespace spectral

namespace spectral {

bool fit_lanes_taken(const FitSeries& series) {
  return series.two_pi == reduction_two_pi && !series.library_remainder && !series.scalar_angles &&
         angle_lanes_available() && lanes::library_lanes_available();
}

void fosyl_many(const FitSeries& series, std::span<const double> f, std::span<FitResult> out, FitScratch& scratch) {
  const std::size_t count = f.size();
  if (!fit_lanes_taken(series) || count < 4) {
    for (std::size_t j = 0; j < count; ++j) out[j] = fosyl(series, f[j], scratch);
    return;
  }
  const std::int32_t n = series.count;
  const auto need = 4 * static_cast<std::size_t>(n > 0 ? n : 0);
  if (scratch.cos_four.size() < need) {
    scratch.cos_four.assign(need, 0.0);
    scratch.sin_four.assign(need, 0.0);
  }
  const double* w = series.weight.data();
  for (std::size_t at = 0; at < count; at += 4) {
    // A last group of fewer than four: one fit after another (an idle lane
    // would cost as much as a fit).
    if (count - at < 4) {
      for (std::size_t j = at; j < count; ++j) out[j] = fosyl(series, f[j], scratch);
      break;
    }
    const double fq[4] = {f[at], f[at + 1], f[at + 2], f[at + 3]};
    double sums[7][4];
    fit_sums_four_avx2(series.time.data(), w, series.weighted_value.data(), n, fq, scratch.cos_four.data(),
                       scratch.sin_four.data(), sums);
    double A[4], B[4], C[4], Q[4];
    for (std::size_t q = 0; q < 4; ++q) {
      const FitResult r = solve_normal_equations(sums[0][q], sums[1][q], sums[2][q], sums[3][q], sums[4][q],
                                                 sums[5][q], sums[6][q], series.weighted_mean);
      A[q] = r.A, B[q] = r.B, C[q] = r.C;
    }
    model_square_four_avx2(w, n, scratch.cos_four.data(), scratch.sin_four.data(), A, B, C, Q);
    for (std::size_t q = 0; q < 4; ++q) out[at + q] = FitResult{A[q], B[q], C[q], Q[q]};
  }
}

}  // namespace spectral
