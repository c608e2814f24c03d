// Secular rates from the numerical average against classical linear secular
// theory (Laplace-Lagrange) for a body of small e and i under one planet on a
// circular orbit in the reference plane.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>

#include "secular/disturbing_function.hpp"
#include "secular/hill_radius.hpp"
#include "secular/orbit_sampling.hpp"

using namespace secular;

namespace {

constexpr double pi_ref = 3.14159265358979323846;
constexpr double k_gauss = 0.01720209895;

// Laplace coefficient b_{3/2}^{(1)}(alpha) by the trapezoid rule, which
// converges geometrically for this periodic integrand.
double laplace_b32_1(double alpha) {
  const int n = 4096;
  double sum = 0.0;
  for (int k = 0; k < n; ++k) {
    const double psi = 2.0 * pi_ref * k / n;
    sum += std::cos(psi) / std::pow(1.0 - 2.0 * alpha * std::cos(psi) + alpha * alpha, 1.5);
  }
  return 2.0 * sum / n;  // (1/pi) * integral over 0..2pi
}

struct LinearCase {
  double a_body, a_planet, mass;
};

void PrintTo(const LinearCase& c, std::ostream* os) {
  *os << "a=" << c.a_body << " planet a=" << c.a_planet << " m=" << c.mass;
}

class SecularLinearTheory : public ::testing::TestWithParam<LinearCase> {};

TEST_P(SecularLinearTheory, PerihelionAndNodeRatesMatch) {
  const auto [a, ap, m] = GetParam();
  const double e = 0.03, i = 1.5 * pi_ref / 180.0, M0 = 1.0;
  auto samples = std::make_unique<OrbitSamples>();
  const auto copies = displace_body(SecularOrbit{a, e, i, 0.8, 2.1});
  for (int c = 0; c < body_copies; ++c) sample_orbit(copies[c], body_slot + c, 400, *samples);
  sample_orbit(SecularOrbit{ap, 0.0, 0.0, 0.0, 0.0}, first_planet_slot, 400, *samples);
  CopyPlanetTable R{};
  secular_potential(*samples, &m, 1, 400, R);
  const SecularRates rates = secular_rates(potential_slopes(R, 1), a, e, i, M0, 365.25);

  // A = n/4 (m/M0) alpha alpha_bar b(alpha), B = -A, radians per day.
  const double alpha = a < ap ? a / ap : ap / a;
  const double alpha_bar = a < ap ? alpha : 1.0;
  const double n = k_gauss * std::sqrt(M0) / std::pow(a, 1.5);
  const double A = 0.25 * n * (m / M0) * alpha * alpha_bar * laplace_b32_1(alpha);
  const double per_year_deg = 365.25 * 180.0 / pi_ref;
  // A forward difference over h of the quadratic part C x^2 gives C (2x + h):
  // linear theory seen through slopes over 0.0001 in e and 0.0003 rad in i.
  const double through_e_slope = 1.0 + 0.0001 / (2.0 * e);
  const double through_i_slope = 1.0 + 0.0003 / (2.0 * i);
  // What is left are the terms of fourth order in e and i.
  EXPECT_NEAR(rates.dP / (A * per_year_deg * through_e_slope), 1.0, 0.01);
  EXPECT_NEAR(rates.dN / (-A * per_year_deg * through_i_slope), 1.0, 0.01);
  // e and i change only through those terms.
  EXPECT_LT(std::fabs(rates.de), 0.01 * e * A * 365.25);
  EXPECT_LT(std::fabs(rates.di), 0.01 * i * A * per_year_deg);
}

INSTANTIATE_TEST_SUITE_P(Planets, SecularLinearTheory,
                         ::testing::Values(LinearCase{2.5, 5.2, 9.54e-4}, LinearCase{1.0, 9.5, 2.86e-4},
                                           LinearCase{9.5, 5.2, 9.54e-4}));

// pullslope's grouping per century (secular_rates_per_century) and driftcurve's per
// year (secular_rates) are the same equations, grouped apart.
TEST(SecularRates, CenturyGroupingAgreesWithTheYearly) {
  PotentialSlopes s;
  s.S_e = 2.9e-9;
  s.S_i = -2.7e-9;
  s.S_N = 3.3e-11;
  s.S_P = 9.6e-11;
  const SecularRates year = secular_rates(s, 2.5, 0.2, 0.14, 1.0, 36525.0);
  const SecularRates century = secular_rates_per_century(s, 2.5, 0.2, 0.14, 1.0);
  EXPECT_NEAR(century.de / year.de, 1.0, 1e-14);
  EXPECT_NEAR(century.di / year.di, 1.0, 1e-14);
  EXPECT_NEAR(century.dN / year.dN, 1.0, 1e-14);
  EXPECT_NEAR(century.dP / year.dP, 1.0, 1e-14);
}

// Jupiter's Hill sphere is about 0.355 AU.
TEST(SecularRates, HillRadiusOfJupiter) {
  EXPECT_NEAR(hill_radius(5.2028870, 9.54791938e-4, 1.0), 0.3549, 3e-4);
}

}  // namespace
