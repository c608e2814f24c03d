#include "secular/ring_gradient.hpp"

#include <omp.h>

#include <cmath>
#include <vector>

#include "secular/disturbing_function.hpp"
#include "secular/secular_constants.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace secular {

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

// Per body sample and planet: the sum of 1/d and the gradient sums, and
// whether some pair came inside the Hill radius.
struct PairSums {
  double s0, gx, gy, gz;
};

// The sums of four body samples against one planet ring (lanes keep their
// own accumulators; each lane's operations are those of the scalar form).
void four_samples(const double* bx, const double* by, const double* bz, const double* px, const double* py,
                  const double* pz, int ns, double radius, PairSums* out, bool* close) {
#if defined(__SSE2__)
  const __m128d one = _mm_set1_pd(1.0), r = _mm_set1_pd(radius);
  __m128d x[2] = {_mm_loadu_pd(bx), _mm_loadu_pd(bx + 2)};
  __m128d y[2] = {_mm_loadu_pd(by), _mm_loadu_pd(by + 2)};
  __m128d z[2] = {_mm_loadu_pd(bz), _mm_loadu_pd(bz + 2)};
  __m128d s0[2] = {_mm_setzero_pd(), _mm_setzero_pd()}, gx[2] = {s0[0], s0[0]}, gy[2] = {s0[0], s0[0]},
          gz[2] = {s0[0], s0[0]}, in[2] = {s0[0], s0[0]};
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
  for (int h = 0; h < 2; ++h) {
    double a0[2], a1[2], a2[2], a3[2];
    _mm_storeu_pd(a0, s0[h]);
    _mm_storeu_pd(a1, gx[h]);
    _mm_storeu_pd(a2, gy[h]);
    _mm_storeu_pd(a3, gz[h]);
    const int mask = _mm_movemask_pd(in[h]);
    for (int k = 0; k < 2; ++k) {
      out[2 * h + k] = {a0[k], a1[k], a2[k], a3[k]};
      close[2 * h + k] = (mask >> k) & 1;
    }
  }
#else
  for (int lane = 0; lane < 4; ++lane) {
    PairSums s{0.0, 0.0, 0.0, 0.0};
    bool in = false;
    for (int l = 0; l < ns; ++l) {
      const double dx = bx[lane] - px[l], dy = by[lane] - py[l], dz = bz[lane] - pz[l];
      const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
      const double inv = 1.0 / d;
      const double inv3 = inv * inv * inv;
      in = in || d < radius;
      s.s0 += inv;
      s.gx += dx * inv3;
      s.gy += dy * inv3;
      s.gz += dz * inv3;
    }
    out[lane] = s;
    close[lane] = in;
  }
#endif
}

// One body sample (the tail of a ring whose ns is not a multiple of four).
void one_sample(double bx, double by, double bz, const double* px, const double* py, const double* pz, int ns,
                double radius, PairSums& out, bool& close) {
  PairSums s{0.0, 0.0, 0.0, 0.0};
  bool in = false;
  for (int l = 0; l < ns; ++l) {
    const double dx = bx - px[l], dy = by - py[l], dz = bz - pz[l];
    const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
    const double inv = 1.0 / d;
    const double inv3 = (inv * inv) * inv;
    in = in || d < radius;
    s.s0 += inv;
    s.gx += dx * inv3;
    s.gy += dy * inv3;
    s.gz += dz * inv3;
  }
  out = s;
  close = in;
}

}  // namespace

void ring_with_derivatives(double a, const NonsingularState& state, int ns, RingDerivatives& ring) {
  const auto [k, h, q, p] = state;
  const double e = std::hypot(k, h);
  const double P = e == 0.0 ? 0.0 : std::atan2(h, k);
  const double eta = std::sqrt(1.0 - (k * k + h * h));
  const double beta = 1.0 / (1.0 + eta);
  const double beta_k = beta * beta * k / eta, beta_h = beta * beta * h / eta;
  const double c = std::sqrt(1.0 - (q * q + p * p));  // cos(i/2)
  for (int j = 0; j < ns; ++j) {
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

NonsingularEvaluation evaluate_nonsingular_exact_on(double a, const NonsingularState& y, double central_mass,
                                                    double days_per_unit, const PlanetRings& planets,
                                                    const OrbitSamples& samples, int threads) {
  const int ns = planets.ns, np = planets.np;
  // Kept between calls: nothing is allocated once the first has been made.
  thread_local RingDerivatives ring;
  thread_local std::vector<double> per_sample;  // [j][p][5]: s0 and the four gradient terms
  thread_local std::vector<int> closest;        // [j]: planet + 1 of the last close pair, or 0
  ring_with_derivatives(a, y, ns, ring);
  per_sample.assign(static_cast<std::size_t>(ns) * np * 5, 0.0);
  closest.assign(ns, 0);
  const int groups = (ns + 3) / 4;
  const bool watch = planets.hill_radius != nullptr;
  RingDerivatives& r = ring;
  double* out = per_sample.data();
  int* flag = closest.data();
#pragma omp parallel for schedule(static) num_threads(threads) if (threads > 1)
  for (int g = 0; g < groups; ++g) {
    const int j0 = 4 * g;
    const int lanes = ns - j0 < 4 ? ns - j0 : 4;
    for (int pl = 0; pl < np; ++pl) {
      const int slot = first_planet_slot + pl;
      const double radius = watch ? planets.hill_radius[pl] : 0.0;
      PairSums sums[4];
      bool close[4] = {false, false, false, false};
      if (lanes == 4)
        four_samples(&r.x[j0], &r.y[j0], &r.z[j0], samples.x_ring(slot), samples.y_ring(slot),
                     samples.z_ring(slot), ns, radius, sums, close);
      else
        for (int lane = 0; lane < lanes; ++lane)
          one_sample(r.x[j0 + lane], r.y[j0 + lane], r.z[j0 + lane], samples.x_ring(slot), samples.y_ring(slot),
                     samples.z_ring(slot), ns, radius, sums[lane], close[lane]);
      for (int lane = 0; lane < lanes; ++lane) {
        const int j = j0 + lane;
        double* o = out + (static_cast<std::size_t>(j) * np + pl) * 5;
        o[0] = sums[lane].s0;
        for (int v = 0; v < 4; ++v)
          o[1 + v] = -(sums[lane].gx * r.dx[v][j] + sums[lane].gy * r.dy[v][j] + sums[lane].gz * r.dz[v][j]);
        if (watch && close[lane]) flag[j] = pl + 1;
      }
    }
  }
  // Sums in the order of the body samples, then over the planets in input order.
  NonsingularEvaluation result;
  NonsingularState gradient{0.0, 0.0, 0.0, 0.0};
  const double norm = static_cast<double>(ns) * static_cast<double>(ns);
  for (int pl = 0; pl < np; ++pl) {
    double s[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
    for (int j = 0; j < ns; ++j)
      for (int v = 0; v < 5; ++v) s[v] += out[(static_cast<std::size_t>(j) * np + pl) * 5 + v];
    const double factor = gauss_k2 * planets.mass[pl] / norm;
    result.r_total += factor * s[0];
    for (int v = 0; v < 4; ++v) gradient[v] += factor * s[1 + v];
  }
  for (int j = 0; j < ns; ++j)
    if (flag[j] != 0) result.flag = flag[j];
  result.rates = nonsingular_rates(y, gradient, a, central_mass, days_per_unit);
  return result;
}

NonsingularEvaluation evaluate_nonsingular_exact(double a, const NonsingularState& y, double central_mass,
                                                 double days_per_unit, const PlanetRings& planets,
                                                 const OrbitSamples& samples) {
  return evaluate_nonsingular_exact_on(a, y, central_mass, days_per_unit, planets, samples,
                                       default_sum_threads());
}

}  // namespace secular
