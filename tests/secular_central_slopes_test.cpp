// Central slopes and the non-singular equations of motion against classical
// linear secular theory (Laplace-Lagrange): a body of small e and i under
// one planet. For a circular planet in the reference plane the theory gives
// dP/dt = A and dN/dt = -A; for an eccentric (inclined) planet a body at
// e = 0 (i = 0) is driven at (dk/dt, dh/dt) = A_j (-h_j, k_j) and
// (dq/dt, dp/dt) = A (-p_j, q_j) in the units of the planet's (k, h) and
// (sin(i/2) cos N, sin(i/2) sin N). Murray & Dermott, Solar System Dynamics,
// Section 7.7 (A, A_j, B = -A, B_j = A for a test particle).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>

#include "laplace_lagrange.hpp"
#include "secular/central_slopes.hpp"
#include "secular/disturbing_function.hpp"
#include "secular/nonsingular_elements.hpp"
#include "secular/orbit_sampling.hpp"

using namespace secular;

namespace {

using suite_test::pi_ref;

struct LinearCase {
  double a_body, a_planet, mass;
};

void PrintTo(const LinearCase& c, std::ostream* os) {
  *os << "a=" << c.a_body << " planet a=" << c.a_planet << " m=" << c.mass;
}

suite_test::SecularFrequencies theory(const LinearCase& c, double M0) {
  return suite_test::laplace_lagrange(c.a_body, c.a_planet, c.mass, M0);
}

class CentralSlopesTheory : public ::testing::TestWithParam<LinearCase> {};

// At e = i = 1e-3 the one-sided slopes are off by +5 % (dP/dt) and +15 %
// (dN/dt); the central ones leave the terms of fourth order, about 1e-6.
TEST_P(CentralSlopesTheory, RatesAtSmallEAndIMatchLinearTheory) {
  const LinearCase c = GetParam();
  const double e = 1e-3, i = 1e-3, M0 = 1.0;
  auto samples = std::make_unique<OrbitSamples>();
  sample_orbit(SecularOrbit{c.a_planet, 0.0, 0.0, 0.0, 0.0}, first_planet_slot, 400, *samples);
  const SecularOrbit body{c.a_body, e, i, 0.8, 2.1};
  const CentralSteps steps = central_steps(body);
  CentralTables R;
  evaluate_central(central_copies(body, steps), central_copy_name, &c.mass, 1, 400, nullptr, "", *samples, R);
  const SecularRates rates = secular_rates_per_century(central_slopes(R, steps, 1), c.a_body, e, i, M0);
  const double per_century_deg = 36525.0 * 180.0 / pi_ref;
  const double A = theory(c, M0).A * per_century_deg;
  EXPECT_NEAR(rates.dP / A, 1.0, 1e-4);
  EXPECT_NEAR(rates.dN / -A, 1.0, 1e-4);
  EXPECT_LT(std::fabs(rates.de), 1e-4 * e * A * pi_ref / 180.0);
  EXPECT_LT(std::fabs(rates.di), 1e-4 * i * A * 180.0 / pi_ref);

  // The same body in k, h, q, p: the same rates through the other equations.
  const NonsingularState y = to_nonsingular(e, i, 0.8, 2.1);
  const NonsingularSteps ns_steps = nonsingular_steps(y);
  CentralTables Rn;
  evaluate_central(nonsingular_copies(c.a_body, y, ns_steps), nonsingular_copy_name, &c.mass, 1, 400, nullptr,
                   "", *samples, Rn);
  const SecularRates r2 =
      element_rates(y, nonsingular_rates(y, nonsingular_gradient(Rn, ns_steps, 1), c.a_body, M0, 36525.0));
  EXPECT_NEAR(r2.dP / A, 1.0, 1e-4);
  EXPECT_NEAR(r2.dN / -A, 1.0, 1e-4);
}

// At e = 0 and i = 0 the rates of e, i, N, P are singular; those of k, h,
// q, p are the forcing of the theory.
TEST_P(CentralSlopesTheory, NonsingularRatesAtZeroEAndIMatchTheForcing) {
  const LinearCase c = GetParam();
  const double M0 = 1.0, e_j = 0.02, i_j = 0.02, N_j = 1.1, P_j = 2.4;
  auto samples = std::make_unique<OrbitSamples>();
  sample_orbit(SecularOrbit{c.a_planet, e_j, i_j, N_j, P_j}, first_planet_slot, 400, *samples);
  const NonsingularState y{0.0, 0.0, 0.0, 0.0};
  const NonsingularEvaluation ev =
      evaluate_nonsingular(c.a_body, y, M0, 1.0, PlanetRings{&c.mass, 1, 400, nullptr}, *samples);
  const suite_test::SecularFrequencies f = theory(c, M0);
  const double k_j = e_j * std::cos(P_j), h_j = e_j * std::sin(P_j);
  const double q_j = std::sin(i_j / 2) * std::cos(N_j), p_j = std::sin(i_j / 2) * std::sin(N_j);
  // The terms left out are of relative order e_j^2 and i_j^2 times the
  // coefficients of fourth order.
  const double tol = 0.01;
  EXPECT_NEAR(ev.rates[0] / (-f.A_j * h_j), 1.0, tol);
  EXPECT_NEAR(ev.rates[1] / (f.A_j * k_j), 1.0, tol);
  EXPECT_NEAR(ev.rates[2] / (-f.A * p_j), 1.0, tol);
  EXPECT_NEAR(ev.rates[3] / (f.A * q_j), 1.0, tol);
}

INSTANTIATE_TEST_SUITE_P(Planets, CentralSlopesTheory,
                         ::testing::Values(LinearCase{2.5, 5.2, 9.54e-4}, LinearCase{1.0, 9.5, 2.86e-4},
                                           LinearCase{9.5, 5.2, 9.54e-4}));

// Through e = 0 and i = 0 the function is smooth: a copy at -e is the ring
// at e with the perihelion turned by pi, so the slope in e of a body at e = 0
// under a circular planet in the plane is zero to rounding.
TEST(CentralSlopes, CopiesBelowZeroAreTheTurnedRings) {
  auto a = std::make_unique<OrbitSamples>();
  sample_orbit(SecularOrbit{2.0, -0.1, -0.2, 0.5, 1.0}, 0, 400, *a);
  sample_orbit(SecularOrbit{2.0, 0.1, 0.2, 0.5 + pi_ref, 1.0 + pi_ref}, 1, 400, *a);
  for (int j = 0; j < 400; ++j) {
    EXPECT_NEAR(a->x[0][j], a->x[1][j], 1e-12);
    EXPECT_NEAR(a->y[0][j], a->y[1][j], 1e-12);
    EXPECT_NEAR(a->z[0][j], a->z[1][j], 1e-12);
  }
}

}  // namespace
