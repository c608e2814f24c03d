// A body under planets that move on their first-order secular modes against
// the classical theory of a test particle (Murray & Dermott, Solar System
// Dynamics, Section 7.7): started on the forced solution
//   z_f(t) = sum_i nu_i / (g_i - A) exp(i g_i t),  nu_i = sum_j A_j e_ji,
//   zeta_f(t) = sum_i mu_i / (s_i - B) exp(i s_i t), mu_i = sum_j B_j I_ji,
// (e_ji, I_ji the planets' complex mode amplitudes) it follows it as the
// planets' perihelia and nodes turn; with the planets held at their t = 0
// orbits it does not.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>

#include "laplace_lagrange.hpp"
#include "secular/disturbing_function.hpp"
#include "secular/embedded_runge_kutta.hpp"
#include "secular/laplace_lagrange_modes.hpp"
#include "secular/moving_planets.hpp"
#include "secular/planet_source.hpp"
#include "secular/ring_gradient.hpp"
#include "secular/secular_constants.hpp"
#include "secular/secular_input.hpp"

using namespace secular;

namespace {

using cplx = std::complex<double>;

struct Forced {
  std::vector<cplx> z_amp, zeta_amp;
  std::vector<double> g, s;
  cplx z(double t) const {
    cplx sum = 0.0;
    for (std::size_t i = 0; i < g.size(); ++i) sum += z_amp[i] * std::polar(1.0, g[i] * t);
    return sum;
  }
  cplx zeta(double t) const {
    cplx sum = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i) sum += zeta_amp[i] * std::polar(1.0, s[i] * t);
    return sum;
  }
};

// Jupiter and Saturn (Murray & Dermott's Table 7.1) and a body at 1 AU,
// where A = 7.4 "/yr lies between g5 and g6 of this two-planet system.
const SecularOrbit giants[2] = {
    {5.202545, 0.0474622, 1.30667 * deg_to_rad, 100.0381 * deg_to_rad, 13.983865 * deg_to_rad},
    {9.554841, 0.0575481, 2.48795 * deg_to_rad, 113.1334 * deg_to_rad, 88.719425 * deg_to_rad}};
const double giant_mass[2] = {9.54786e-4, 2.85837e-4};
constexpr double a_body = 1.0;

Forced forced_solution(const LaplaceLagrangeModes& modes) {
  Forced f;
  f.g = modes.g;
  f.s = modes.s;
  double A = 0.0;
  std::vector<double> A_j(2), B_j(2);
  for (int j = 0; j < 2; ++j) {
    const auto ll = suite_test::laplace_lagrange(a_body, giants[j].a, giant_mass[j], 1.0);
    A += ll.A * 365.25;  // radians per year
    A_j[j] = ll.A_j * 365.25;
    B_j[j] = ll.A * 365.25;
  }
  const double B = -A;
  for (std::size_t i = 0; i < f.g.size(); ++i) {
    cplx nu = 0.0;
    for (int j = 0; j < 2; ++j)
      nu += A_j[j] * std::polar(modes.planets[j].z[i].amplitude, modes.planets[j].z[i].phase);
    f.z_amp.push_back(nu / (f.g[i] - A));
  }
  for (std::size_t i = 0; i < f.s.size(); ++i) {
    cplx mu = 0.0;
    for (int j = 0; j < 2; ++j)
      mu += B_j[j] * std::polar(modes.planets[j].zeta[i].amplitude, modes.planets[j].zeta[i].phase);
    f.zeta_amp.push_back(mu / (f.s[i] - B));
  }
  return f;
}

// The largest distance of (z, zeta) from the forced solution over 400 kyr
// (a few turns of every mode relative to the body), in units of the
// forced amplitudes' ranges.
struct Deviation {
  double z, zeta, z_range, zeta_range;
};

Deviation follow(PlanetSource& planets, const Forced& forced) {
  const int ns = 400;
  auto samples = std::make_unique<OrbitSamples>();
  const PlanetRings rings{giant_mass, 2, ns, nullptr};  // no close-approach watch
  auto rates = [&](double t, const OdeState& y) {
    planets.place(t, *samples);
    return evaluate_nonsingular_exact_on(a_body, y, 1.0, 365.25, rings, *samples, 1, chosen_sum_path()).rates;
  };
  const cplx z0 = forced.z(0.0), zeta0 = forced.zeta(0.0);
  // (q, p) = sin(i/2) (cos N, sin N) from zeta = i exp(i N).
  const cplx qp0 = zeta0 * (std::sin(std::abs(zeta0) / 2.0) / std::abs(zeta0));
  const OdeState y0{z0.real(), z0.imag(), qp0.real(), qp0.imag()};
  AdaptiveIntegrator integrator(*find_embedded_pair("dopri5"), 1e-8, rates);
  integrator.start(0.0, y0, rates(0.0, y0), 10000.0);
  Deviation d{0.0, 0.0, 0.0, 0.0};
  double z_min = 1e9, z_max = 0.0, i_min = 1e9, i_max = 0.0;
  for (int n = 1; n <= 12; ++n) {
    const double t = 10000.0 * n;
    const OdeState& y = integrator.advance_to(t);
    const cplx z(y[0], y[1]);
    const cplx qp(y[2], y[3]);
    const cplx zeta = qp * (2.0 * std::asin(std::abs(qp)) / std::abs(qp));
    d.z = std::max(d.z, std::abs(z - forced.z(t)));
    d.zeta = std::max(d.zeta, std::abs(zeta - forced.zeta(t)));
    z_min = std::min(z_min, std::abs(forced.z(t)));
    z_max = std::max(z_max, std::abs(forced.z(t)));
    i_min = std::min(i_min, std::abs(forced.zeta(t)));
    i_max = std::max(i_max, std::abs(forced.zeta(t)));
  }
  d.z_range = z_max - z_min;
  d.zeta_range = i_max - i_min;
  return d;
}

TEST(MovingPlanets, BodyFollowsTheForcedSolutionThatMovesWithThePlanets) {
  const LaplaceLagrangeModes modes = laplace_lagrange_modes(giants, giant_mass, 2, 1.0);
  const Forced forced = forced_solution(modes);
  PlanetTable table;
  table.count = 2;
  for (int j = 0; j < 2; ++j) {
    table.orbit[j] = giants[j];
    table.mass[j] = giant_mass[j];
  }
  ModesPlanets moving(table, 1.0, 400, modes.planets);
  const Deviation on_modes = follow(moving, forced);
  // The theory leaves out terms of higher order in e and i (e ~ 0.05 here):
  // 2e-5 in z and 6e-5 rad in zeta over 120 kyr, against forced ranges of
  // 3e-3 and 4e-3 as the modes beat.
  EXPECT_LT(on_modes.z, 1e-4);
  EXPECT_LT(on_modes.zeta, 2e-4);
  EXPECT_GT(on_modes.z_range, 2e-3);
  EXPECT_GT(on_modes.zeta_range, 2e-3);
  // Planets held at t = 0: the forced vectors stay put and the body leaves
  // the moving solution by some 0.04 in z and 0.015 rad in zeta.
  FixedPlanets fixed(table, 1.0, 400);
  const Deviation held = follow(fixed, forced);
  EXPECT_GT(held.z, 1e-2);
  EXPECT_GT(held.zeta, 5e-3);
}

}  // namespace
