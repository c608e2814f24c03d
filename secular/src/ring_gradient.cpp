#include "secular/ring_gradient.hpp"

#include <omp.h>

#include <cmath>
#include <vector>

#include "ring_gradient_kernels.hpp"
#include "secular/disturbing_function.hpp"
#include "secular/secular_constants.hpp"
#include "secular/step_team.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace secular {

#if defined(__SSE2__)
namespace ring_gradient_kernels {

unsigned gradient_sums_sse2(const double* bx, const double* by, const double* bz, const double* px,
                            const double* py, const double* pz, int ns, double radius, double* s0_out,
                            double* gx_out, double* gy_out, double* gz_out) {
  const __m128d one = _mm_set1_pd(1.0), r = _mm_set1_pd(radius);
  __m128d x[2] = {_mm_loadu_pd(bx), _mm_loadu_pd(bx + 2)};
  __m128d y[2] = {_mm_loadu_pd(by), _mm_loadu_pd(by + 2)};
  __m128d z[2] = {_mm_loadu_pd(bz), _mm_loadu_pd(bz + 2)};
  const __m128d zero = _mm_setzero_pd();
  __m128d s0[2] = {zero, zero}, gx[2] = {zero, zero}, gy[2] = {zero, zero}, gz[2] = {zero, zero},
          in[2] = {zero, zero};
  for (int l = 0; l < ns; ++l) {
    const __m128d xl = _mm_set1_pd(px[l]), yl = _mm_set1_pd(py[l]), zl = _mm_set1_pd(pz[l]);
    for (int h = 0; h < 2; ++h) {
      const __m128d dx = _mm_sub_pd(x[h], xl), dy = _mm_sub_pd(y[h], yl), dz = _mm_sub_pd(z[h], zl);
      const __m128d d =
          _mm_sqrt_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy)), _mm_mul_pd(dz, dz)));
      const __m128d inv = _mm_div_pd(one, d);
      const __m128d inv3 = _mm_mul_pd(_mm_mul_pd(inv, inv), inv);
      in[h] = _mm_or_pd(in[h], _mm_cmplt_pd(d, r));
      s0[h] = _mm_add_pd(s0[h], inv);
      gx[h] = _mm_add_pd(gx[h], _mm_mul_pd(dx, inv3));
      gy[h] = _mm_add_pd(gy[h], _mm_mul_pd(dy, inv3));
      gz[h] = _mm_add_pd(gz[h], _mm_mul_pd(dz, inv3));
    }
  }
  unsigned mask = 0;
  for (int h = 0; h < 2; ++h) {
    _mm_storeu_pd(s0_out + 2 * h, s0[h]);
    _mm_storeu_pd(gx_out + 2 * h, gx[h]);
    _mm_storeu_pd(gy_out + 2 * h, gy[h]);
    _mm_storeu_pd(gz_out + 2 * h, gz[h]);
    mask |= static_cast<unsigned>(_mm_movemask_pd(in[h])) << (2 * h);
  }
  return mask;
}

}  // namespace ring_gradient_kernels
#endif

namespace {

// E - e sin E = M by Newton's method from Danby's starting value, which
// converges for every M and e < 1; a cap ends it for e >= 1 or NaN.
double eccentric_anomaly(double M, double e) {
  double E = M + 0.85 * (std::sin(M) >= 0.0 ? e : -e);
  for (int n = 0; n < 60; ++n) {
    const double step = (E - e * std::sin(E) - M) / (1.0 - e * std::cos(E));
    E -= step;
    if (!(std::fabs(step) > 1e-15)) break;
  }
  return E;
}

// One body sample against one planet ring: the plain loop that every lane
// of the vector kernels reproduces.
unsigned one_sample(const double* bx, const double* by, const double* bz, const double* px, const double* py,
                    const double* pz, int ns, double radius, double* s0_out, double* gx_out, double* gy_out,
                    double* gz_out) {
  double s0 = 0.0, gx = 0.0, gy = 0.0, gz = 0.0;
  bool in = false;
  for (int l = 0; l < ns; ++l) {
    const double dx = bx[0] - px[l], dy = by[0] - py[l], dz = bz[0] - pz[l];
    const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
    const double inv = 1.0 / d;
    const double inv3 = (inv * inv) * inv;
    in = in || d < radius;
    s0 += inv;
    gx += dx * inv3;
    gy += dy * inv3;
    gz += dz * inv3;
  }
  *s0_out = s0;
  *gx_out = gx;
  *gy_out = gy;
  *gz_out = gz;
  return in ? 1u : 0u;
}

struct Kernel {
  ring_gradient_kernels::GradientKernel sums;
  int width;
};

Kernel kernel_for(SumPath path) {
  namespace k = ring_gradient_kernels;
  switch (path) {
#if defined(SUITE_X86_KERNELS)
    case SumPath::avx512: return {k::gradient_sums_avx512, k::avx512_width};
    case SumPath::avx2: return {k::gradient_sums_avx2, k::avx2_width};
#endif
#if defined(__SSE2__)
    case SumPath::sse2: return {k::gradient_sums_sse2, k::sse2_width};
#endif
    default: return {one_sample, 1};
  }
}

}  // namespace

void ring_with_derivatives(double a, const NonsingularState& state, int ns, RingDerivatives& ring) {
  ring_with_derivatives_part(a, state, ns, 0, ns, ring);
}

void ring_with_derivatives_part(double a, const NonsingularState& state, int ns, int j_begin, int j_end,
                                RingDerivatives& ring) {
  const auto [k, h, q, p] = state;
  const double e = std::hypot(k, h);
  const double P = e == 0.0 ? 0.0 : std::atan2(h, k);
  const double eta = std::sqrt(1.0 - (k * k + h * h));
  const double beta = 1.0 / (1.0 + eta);
  const double beta_k = beta * beta * k / eta, beta_h = beta * beta * h / eta;
  const double c = std::sqrt(1.0 - (q * q + p * p));  // cos(i/2)
  for (int j = j_begin; j < j_end; ++j) {
    const double lambda = (static_cast<double>(j + 1) / ns) * two_pi;
    double M = std::fmod(lambda - P, two_pi);
    if (M < 0.0) M += two_pi;
    const double F = eccentric_anomaly(M, e) + P;
    const double sF = std::sin(F), cF = std::cos(F);
    const double D = 1.0 - k * cF - h * sF;  // r / a
    // In-plane position (X, Y) / a and its partial derivatives at fixed F.
    const double X = (1.0 - beta * h * h) * cF + h * k * beta * sF - k;
    const double Y = (1.0 - beta * k * k) * sF + h * k * beta * cF - h;
    const double X_F = -(1.0 - beta * h * h) * sF + h * k * beta * cF;
    const double Y_F = (1.0 - beta * k * k) * cF - h * k * beta * sF;
    const double X_k = -h * h * cF * beta_k + h * sF * (beta + k * beta_k) - 1.0;
    const double X_h = -(2.0 * beta * h + h * h * beta_h) * cF + k * sF * (beta + h * beta_h);
    const double Y_k = -(2.0 * beta * k + k * k * beta_k) * sF + h * cF * (beta + k * beta_k);
    const double Y_h = -k * k * sF * beta_h + k * cF * (beta + h * beta_h) - 1.0;
    // Kepler's equation at fixed lambda: dF/dk = sin F / D, dF/dh = -cos F / D.
    const double dX[2] = {a * (X_k + X_F * (sF / D)), a * (X_h - X_F * (cF / D))};
    const double dY[2] = {a * (Y_k + Y_F * (sF / D)), a * (Y_h - Y_F * (cF / D))};
    const double Xa = a * X, Ya = a * Y;
    // Rotation about the node line by i: with (q, p) = sin(i/2)(cos N, sin N),
    // x = X (1 - 2p^2) + 2pq Y, y = Y (1 - 2q^2) + 2pq X, z = 2 cos(i/2)(q Y - p X).
    const double w = q * Ya - p * Xa;
    ring.x[j] = Xa * (1.0 - 2.0 * p * p) + 2.0 * p * q * Ya;
    ring.y[j] = Ya * (1.0 - 2.0 * q * q) + 2.0 * p * q * Xa;
    ring.z[j] = 2.0 * c * w;
    for (int v = 0; v < 2; ++v) {
      ring.dx[v][j] = dX[v] * (1.0 - 2.0 * p * p) + 2.0 * p * q * dY[v];
      ring.dy[v][j] = dY[v] * (1.0 - 2.0 * q * q) + 2.0 * p * q * dX[v];
      ring.dz[v][j] = 2.0 * c * (q * dY[v] - p * dX[v]);
    }
    ring.dx[2][j] = 2.0 * p * Ya;
    ring.dy[2][j] = -4.0 * q * Ya + 2.0 * p * Xa;
    ring.dz[2][j] = 2.0 * c * Ya - 2.0 * q * w / c;
    ring.dx[3][j] = -4.0 * p * Xa + 2.0 * q * Ya;
    ring.dy[3][j] = 2.0 * q * Xa;
    ring.dz[3][j] = -2.0 * c * Xa - 2.0 * p * w / c;
  }
}

namespace {

NonsingularEvaluation exact_evaluation(double a, const NonsingularState& y, double central_mass,
                                       double days_per_unit, const PlanetRings& planets,
                                       const OrbitSamples& samples, int threads, SumPath path,
                                       StepTeam* team) {
  const int ns = planets.ns, np = planets.np;
  // Kept between calls: nothing is allocated once the first has been made.
  thread_local RingDerivatives ring;
  thread_local std::vector<double> per_sample;  // [p][v][j]: s0, then the four gradient terms
  thread_local std::vector<int> closest;        // [j]: planet + 1 of the last close pair, or 0
  const Kernel kernel = kernel_for(path);
  const std::size_t stride = static_cast<std::size_t>(ns);
  per_sample.assign(stride * np * 5, 0.0);
  closest.assign(ns, 0);
  const int groups = (ns + kernel.width - 1) / kernel.width;
  const bool watch = planets.hill_radius != nullptr;
  RingDerivatives& r = ring;
  double* out = per_sample.data();
  int* flag = closest.data();
  // One group of body samples, sampled by the thread that sums it, against
  // every planet; groups write apart.
  auto group = [&](int g) {
    const int j0 = kernel.width * g;
    const int lanes = ns - j0 < kernel.width ? ns - j0 : kernel.width;
    ring_with_derivatives_part(a, y, ns, j0, j0 + lanes, r);
    for (int pl = 0; pl < np; ++pl) {
      const int slot = first_planet_slot + pl;
      const double radius = watch ? planets.hill_radius[pl] : 0.0;
      double* o = out + stride * 5 * pl;
      double* s0 = o + j0;
      double* gx = o + stride + j0;
      double* gy = o + 2 * stride + j0;
      double* gz = o + 3 * stride + j0;
      unsigned close = 0;
      if (lanes == kernel.width) {
        close = kernel.sums(&r.x[j0], &r.y[j0], &r.z[j0], samples.x_ring(slot), samples.y_ring(slot),
                            samples.z_ring(slot), ns, radius, s0, gx, gy, gz);
      } else {
        for (int lane = 0; lane < lanes; ++lane)
          close |= one_sample(&r.x[j0 + lane], &r.y[j0 + lane], &r.z[j0 + lane], samples.x_ring(slot),
                              samples.y_ring(slot), samples.z_ring(slot), ns, radius, s0 + lane, gx + lane,
                              gy + lane, gz + lane)
                   << lane;
      }
      for (int lane = 0; lane < lanes; ++lane) {
        const int j = j0 + lane;
        // Rows 1-4 of the planet's block take this sample's four gradient
        // terms -(G . dr/dy), y = k, h, q, p, in place of the kernel's G
        // (rows 1-3), which is read first.
        const double Gx = gx[lane], Gy = gy[lane], Gz = gz[lane];
        for (int v = 0; v < 4; ++v)
          o[(1 + v) * stride + j] = -(Gx * r.dx[v][j] + Gy * r.dy[v][j] + Gz * r.dz[v][j]);
        if (watch && ((close >> lane) & 1u)) flag[j] = pl + 1;
      }
    }
  };
  if (team != nullptr) {
    team->run(groups, group);
  } else {
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
    for (int g = 0; g < groups; ++g) group(g);
  }
  // Sums in the order of the body samples, then over the planets in input order.
  NonsingularEvaluation result;
  NonsingularState gradient{0.0, 0.0, 0.0, 0.0};
  const double norm = static_cast<double>(ns) * static_cast<double>(ns);
  for (int pl = 0; pl < np; ++pl) {
    const double* o = out + stride * 5 * pl;
    double s[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
    for (int v = 0; v < 5; ++v)
      for (int j = 0; j < ns; ++j) s[v] += o[v * stride + j];
    const double factor = gauss_k2 * planets.mass[pl] / norm;
    result.r_total += factor * s[0];
    for (int v = 0; v < 4; ++v) gradient[v] += factor * s[1 + v];
  }
  for (int j = 0; j < ns; ++j)
    if (flag[j] != 0) result.flag = flag[j];
  result.rates = nonsingular_rates(y, gradient, a, central_mass, days_per_unit);
  return result;
}

}  // namespace

NonsingularEvaluation evaluate_nonsingular_exact_on(double a, const NonsingularState& y, double central_mass,
                                                    double days_per_unit, const PlanetRings& planets,
                                                    const OrbitSamples& samples, int threads, SumPath path) {
  return exact_evaluation(a, y, central_mass, days_per_unit, planets, samples, threads, path, nullptr);
}

NonsingularEvaluation evaluate_nonsingular_exact(double a, const NonsingularState& y, double central_mass,
                                                 double days_per_unit, const PlanetRings& planets,
                                                 const OrbitSamples& samples) {
  return evaluate_nonsingular_exact_on(a, y, central_mass, days_per_unit, planets, samples,
                                       default_sum_threads(), chosen_sum_path());
}

NonsingularEvaluation evaluate_nonsingular_exact(double a, const NonsingularState& y, double central_mass,
                                                 double days_per_unit, const PlanetRings& planets,
                                                 const OrbitSamples& samples, StepTeam& team) {
  return exact_evaluation(a, y, central_mass, days_per_unit, planets, samples, team.threads(),
                          chosen_sum_path(), &team);
}

}  // namespace secular
