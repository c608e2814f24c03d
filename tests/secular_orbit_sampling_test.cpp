// The ring of an orbit against geometry that does not depend on the kernel's
// own arithmetic: circles at equal angles, Kepler's equation, perihelion and
// aphelion, and the refusals that keep every loop finite.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <random>
#include <vector>

#include "secular/orbit_sampling.hpp"
#include "secular/secular_constants.hpp"

using namespace secular;

namespace {

constexpr double pi_ref = 3.14159265358979323846;

struct Ring {
  std::unique_ptr<OrbitSamples> s = std::make_unique<OrbitSamples>();
  // Slot from 0 as the kernel counts; sample j = 1..ns, the one at (j/ns) turns.
  double x(int slot, int j) const { return s->x[slot][j - 1]; }
  double y(int slot, int j) const { return s->y[slot][j - 1]; }
  double z(int slot, int j) const { return s->z[slot][j - 1]; }
};

TEST(SecularOrbitSampling, ConstantsFromTheArctangent) {
  EXPECT_EQ(two_pi, 2.0 * pi_ref);
  EXPECT_EQ(pi, pi_ref);
  EXPECT_EQ(deg_to_rad, pi_ref / 180.0);
  EXPECT_EQ(gauss_k2, gauss_k * gauss_k);
  EXPECT_EQ(0.0006 * 0.5, 0.0003);  // the inclination step either way
}

struct CircleCase {
  double a, i_deg, N_deg, P_deg;
  int ns;
};

void PrintTo(const CircleCase& c, std::ostream* os) {
  *os << "a=" << c.a << " i=" << c.i_deg << " N=" << c.N_deg << " P=" << c.P_deg << " ns=" << c.ns;
}

class SecularCircle : public ::testing::TestWithParam<CircleCase> {};

// e = 0: every sample at distance a, sample j at argument of latitude
// lambda_j - N in the orbit plane, so consecutive samples 2pi/ns apart.
TEST_P(SecularCircle, SampledAtEqualAnglesOnACircle) {
  const CircleCase c = GetParam();
  const double d = pi_ref / 180.0;
  Ring ring;
  sample_orbit(SecularOrbit{c.a, 0.0, c.i_deg * d, c.N_deg * d, c.P_deg * d}, 3, c.ns, *ring.s);
  const double N = c.N_deg * d, i = c.i_deg * d;
  for (int j = 1; j <= c.ns; ++j) {
    const double u = 2.0 * pi_ref * j / c.ns - N;
    const double ex = std::cos(u) * std::cos(N) - std::cos(i) * std::sin(u) * std::sin(N);
    const double ey = std::cos(u) * std::sin(N) + std::cos(i) * std::sin(u) * std::cos(N);
    const double ez = std::sin(u) * std::sin(i);
    EXPECT_NEAR(ring.x(3, j), c.a * ex, 1e-13 * c.a) << "sample " << j;
    EXPECT_NEAR(ring.y(3, j), c.a * ey, 1e-13 * c.a) << "sample " << j;
    EXPECT_NEAR(ring.z(3, j), c.a * ez, 1e-13 * c.a) << "sample " << j;
  }
}

INSTANTIATE_TEST_SUITE_P(Rings, SecularCircle,
                         ::testing::Values(CircleCase{1.0, 0.0, 0.0, 0.0, 400},
                                           CircleCase{2.7, 12.0, 80.0, 150.0, 400},
                                           CircleCase{5.2, 170.0, 300.0, -40.0, 200},
                                           CircleCase{0.4, 90.0, 10.0, 370.0, 7}));

struct KeplerCase {
  double M, e;
};

void PrintTo(const KeplerCase& c, std::ostream* os) { *os << "M=" << c.M << " e=" << c.e; }

class SecularKepler : public ::testing::TestWithParam<KeplerCase> {};

// The substitution stops when steps differ by 1e-12; its error is then at
// most e/(1 - e) times that.
TEST_P(SecularKepler, SatisfiesKeplersEquation) {
  const auto [M, e] = GetParam();
  const double E = solve_kepler(M, e);
  EXPECT_NEAR(E - e * std::sin(E), M, 1e-12 * (1.0 + std::fabs(e) / (1.0 - std::fabs(e))));
}

INSTANTIATE_TEST_SUITE_P(Anomalies, SecularKepler,
                         ::testing::Values(KeplerCase{0.0, 0.5}, KeplerCase{0.3, 0.1},
                                           KeplerCase{pi_ref, 0.7}, KeplerCase{4.0, 0.9},
                                           KeplerCase{2.0 * pi_ref, 0.95}, KeplerCase{6.2, 0.99},
                                           KeplerCase{1.0, -0.02}, KeplerCase{5.5, 0.0}));

TEST(SecularKepler, CircleNeedsOneStep) {
  for (double M : {0.0, 0.7, 3.0, 6.0}) EXPECT_EQ(solve_kepler(M, 0.0), M);
}

// A NaN eccentricity makes the difference NaN, which ends the loop.
TEST(SecularKepler, NotANumberEndsTheLoop) {
  EXPECT_TRUE(std::isnan(solve_kepler(1.0, std::numeric_limits<double>::quiet_NaN())));
}

// e = 1 at M = 2pi creeps toward its root far slower than the step limit allows.
TEST(SecularKepler, StepLimitEndsAParabolicCrawl) {
  try {
    solve_kepler(two_pi, 1.0);
    FAIL() << "no step limit";
  } catch (const SamplingFault& f) {
    EXPECT_EQ(f.reason, SamplingFault::Reason::kepler_step_limit);
  }
}

// P = 0: the last sample has M = 2pi, unreduced, and lies at perihelion; the
// middle one has M = pi exactly and lies at aphelion.
TEST(SecularOrbitSampling, PerihelionAndAphelionSamples) {
  Ring ring;
  const double a = 3.0, e = 0.4;
  sample_orbit(SecularOrbit{a, e, 0.0, 0.0, 0.0}, 1, 400, *ring.s);
  EXPECT_NEAR(ring.x(1, 400), a * (1 - e), 1e-12);
  EXPECT_NEAR(ring.y(1, 400), 0.0, 1e-12);
  EXPECT_NEAR(ring.x(1, 200), -a * (1 + e), 1e-12);
  EXPECT_NEAR(ring.y(1, 200), 0.0, 1e-12);
}

// Kepler's second law on the ring: equal steps of mean anomaly sweep equal
// areas, r^2 df/dM = a^2 sqrt(1 - e^2), checked across neighbouring samples.
TEST(SecularOrbitSampling, EqualAreasInEqualTimes) {
  Ring ring;
  const double a = 2.0, e = 0.3, ns = 400;
  sample_orbit(SecularOrbit{a, e, 0.3, 1.0, 2.0}, 2, 400, *ring.s);
  const double expected = 0.5 * a * a * std::sqrt(1 - e * e) * (2 * pi_ref / ns);
  for (int j = 1; j < 400; ++j) {
    const double cx = ring.y(2, j) * ring.z(2, j + 1) - ring.z(2, j) * ring.y(2, j + 1);
    const double cy = ring.z(2, j) * ring.x(2, j + 1) - ring.x(2, j) * ring.z(2, j + 1);
    const double cz = ring.x(2, j) * ring.y(2, j + 1) - ring.y(2, j) * ring.x(2, j + 1);
    const double triangle = 0.5 * std::sqrt(cx * cx + cy * cy + cz * cz);
    // The chord's triangle falls short of the sector by about dM^2/12 of it.
    EXPECT_NEAR(triangle / expected, 1.0, 1e-3) << "sample " << j;
  }
}

TEST(SecularOrbitSampling, SlotsAreIndependentOfFillOrder) {
  const SecularOrbit body{2.7, 0.15, 0.2, 1.4, 2.6}, planet{5.2, 0.048, 0.02, 1.75, 0.26};
  Ring first, second;
  sample_orbit(body, 1, 400, *first.s);
  sample_orbit(planet, 6, 400, *first.s);
  sample_orbit(planet, 6, 400, *second.s);
  sample_orbit(body, 1, 400, *second.s);
  EXPECT_EQ(0, std::memcmp(first.s.get(), second.s.get(), sizeof(OrbitSamples)));
}

struct RefusalCase {
  SecularOrbit orbit;
  SamplingFault::Reason reason;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  const SecularOrbit& o = c.orbit;
  *os << "a=" << o.a << " e=" << o.e << " i=" << o.i << " N=" << o.N << " P=" << o.P << " (";
  switch (c.reason) {
    case SamplingFault::Reason::non_finite_element: *os << "non_finite_element"; break;
    case SamplingFault::Reason::eccentricity_too_large: *os << "eccentricity_too_large"; break;
    case SamplingFault::Reason::kepler_step_limit: *os << "kepler_step_limit"; break;
    case SamplingFault::Reason::anomaly_out_of_reach: *os << "anomaly_out_of_reach"; break;
  }
  *os << ')';
}

class SecularRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(SecularRefusal, OrbitsThatWouldNeverFinishAreRefused) {
  Ring ring;
  try {
    sample_orbit(GetParam().orbit, 1, 400, *ring.s);
    FAIL() << "sampled";
  } catch (const SamplingFault& f) {
    EXPECT_EQ(f.reason, GetParam().reason);
  }
}

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
using R = SamplingFault::Reason;

INSTANTIATE_TEST_SUITE_P(BadOrbits, SecularRefusal,
                         ::testing::Values(RefusalCase{{2.0, 1.0, 0.1, 0.2, 0.3}, R::eccentricity_too_large},
                                           RefusalCase{{2.0, -1.5, 0.1, 0.2, 0.3}, R::eccentricity_too_large},
                                           RefusalCase{{2.0, nan, 0.1, 0.2, 0.3}, R::non_finite_element},
                                           RefusalCase{{inf, 0.1, 0.1, 0.2, 0.3}, R::non_finite_element},
                                           RefusalCase{{2.0, 0.1, 0.1, 0.2, inf}, R::non_finite_element},
                                           RefusalCase{{2.0, 0.1, 0.1, -inf, 0.3}, R::non_finite_element},
                                           RefusalCase{{2.0, 0.1, 0.1, 0.2, 1e300}, R::anomaly_out_of_reach},
                                           RefusalCase{{2.0, 0.1, 0.1, 0.2, -1e17},
                                                       R::anomaly_out_of_reach}));

// The reduction of the mean anomaly takes runs of turns at once; it must give
// the very double that turning one by one gives.
double turn_by_turn(double M) {
  while (M > two_pi) M = M - two_pi;
  while (M < 0.0) M = M + two_pi;
  return M;
}

TEST(SecularMeanAnomaly, RunsOfTurnsGiveTheTurnByTurnResult) {
  std::vector<double> values;
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> wide(-3.0e6, 3.0e6);
  for (int n = 0; n < 400; ++n) values.push_back(wide(rng));
  // Around every binade edge from 64 to 2^22: a few spacings above and below
  // the edge and above and below the edge plus a few turns.
  for (int k = 6; k <= 22; ++k) {
    const double edge = std::ldexp(1.0, k);
    for (int j = -3; j <= 3; ++j) {
      double v = edge + j * two_pi;
      for (int step = 0; step < 4; ++step) v = std::nextafter(v, 0.0);
      for (int step = 0; step < 8; ++step, v = std::nextafter(v, 4 * edge)) {
        values.push_back(v);
        values.push_back(-v);
      }
    }
  }
  for (double turns : {1.0, 2.0, 1e3, 123456.0, 654321.0}) {
    values.push_back(turns * two_pi);
    values.push_back(-turns * two_pi);
  }
  for (double v : values) {
    const double want = turn_by_turn(v);
    const double got = reduce_mean_anomaly(v);
    ASSERT_EQ(std::memcmp(&want, &got, sizeof want), 0) << std::hexfloat << v << " " << want << " " << got;
  }
}

TEST(SecularMeanAnomaly, HugeButFiniteLongitudesAreReduced) {
  // About 1.1e6 and 1.6e11 turns: the first checked turn by turn, the second
  // only for landing in [0, 2pi].
  const double moderate = 4.0e8 * deg_to_rad;
  EXPECT_EQ(reduce_mean_anomaly(moderate), turn_by_turn(moderate));
  const double huge = reduce_mean_anomaly(1.0e12);
  EXPECT_GE(huge, 0.0);
  EXPECT_LE(huge, two_pi);
}

}  // namespace
