// The error-controlled integrators against exact solutions (a uniform
// rotation of both vectors, the motion of linear secular theory), their
// bookkeeping (output times hit exactly, output times inside steps
// interpolated, backward runs, a blow-up refused), the conservation of the Kozai
// constant and the averaged function by the secular motion in k, h, q, p
// under a circular planet in the reference plane, and the drift monitor.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

#include "secular/drift_monitor.hpp"
#include "secular/embedded_runge_kutta.hpp"
#include "secular/level_map.hpp"
#include "secular/nonsingular_elements.hpp"
#include "secular/orbit_sampling.hpp"
#include "secular/secular_constants.hpp"

using namespace secular;

namespace {

constexpr double omega_e = 2e-4, omega_i = -3e-4;  // radians per year

OdeState rotation(const OdeState& y) {
  return {-omega_e * y[1], omega_e * y[0], -omega_i * y[3], omega_i * y[2]};
}

OdeState rotated(const OdeState& y0, double t) {
  const double ce = std::cos(omega_e * t), se = std::sin(omega_e * t);
  const double ci = std::cos(omega_i * t), si = std::sin(omega_i * t);
  return {ce * y0[0] - se * y0[1], se * y0[0] + ce * y0[1], ci * y0[2] - si * y0[3], si * y0[2] + ci * y0[3]};
}

double max_error(const OdeState& a, const OdeState& b) {
  double m = 0.0;
  for (int i = 0; i < 4; ++i) m = std::max(m, std::fabs(a[i] - b[i]));
  return m;
}

struct PairCase {
  std::string name;
  double tol;
  double bound;  // on the error after about 100 turns of the faster vector
};

void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name << " tol " << c.tol; }

class EmbeddedPairs : public ::testing::TestWithParam<PairCase> {};

TEST_P(EmbeddedPairs, FollowTheUniformRotation) {
  const PairCase c = GetParam();
  const EmbeddedPair* pair = find_embedded_pair(c.name);
  ASSERT_NE(pair, nullptr);
  const OdeState y0{0.1, -0.05, 0.2, 0.03};
  AdaptiveIntegrator integrator(*pair, c.tol, rotation);
  const double dt = 1000.0;
  integrator.start(0.0, y0, rotation(y0), dt);
  double t = 0.0;
  double worst = 0.0;
  for (int step = 1; step <= 2000; ++step) {
    t = t + dt;
    integrator.advance_to(t);
    ASSERT_EQ(integrator.time(), t);  // each output time is met exactly
    worst = std::max(worst, max_error(integrator.state(), rotated(y0, t)));
  }
  EXPECT_LT(worst, c.bound);
}

INSTANTIATE_TEST_SUITE_P(Tolerances, EmbeddedPairs,
                         ::testing::Values(PairCase{"dopri5", 1e-6, 1e-3}, PairCase{"dopri5", 1e-10, 1e-7},
                                           PairCase{"bs32", 1e-6, 1e-2}, PairCase{"bs32", 1e-10, 1e-6},
                                           PairCase{"dop853", 1e-6, 1e-3}, PairCase{"dop853", 1e-10, 1e-7}),
                         [](const ::testing::TestParamInfo<PairCase>& info) {
                           std::string tol = info.param.tol < 1e-8 ? "1e_10" : "1e_6";
                           return info.param.name + "_tol_" + tol;
                         });

TEST(EmbeddedPairs, NamesAreKnownAndOthersRefused) {
  EXPECT_NE(find_embedded_pair("dopri5"), nullptr);
  EXPECT_NE(find_embedded_pair("bs32"), nullptr);
  EXPECT_NE(find_embedded_pair("dop853"), nullptr);
  EXPECT_EQ(find_embedded_pair("euler"), nullptr);
  EXPECT_EQ(find_embedded_pair("DOPRI5"), nullptr);
  // The weights of each pair sum to one, and each row of a to its c.
  for (const char* name : {"dopri5", "bs32"}) {
    const EmbeddedPair& p = *find_embedded_pair(name);
    double b = 0.0, be = 0.0;
    for (int s = 0; s < p.stages; ++s) {
      b += p.b[s];
      be += p.b_error[s];
      double row = 0.0;
      for (int j = 0; j < s; ++j) row += p.a[s][j];
      EXPECT_NEAR(row, p.c[s], 1e-15) << name << " stage " << s;
    }
    EXPECT_NEAR(b, 1.0, 1e-15) << name;
    EXPECT_NEAR(be, 0.0, 1e-15) << name;
  }
}

// Output times much closer than the steps cost no steps of their own: the
// solution there is interpolated, to the order of each pair, in either
// direction of time.
TEST(EmbeddedPairs, OutputTimesInsideStepsAreInterpolated) {
  struct Dense {
    const char* name;
    double bound;
  };
  for (const Dense& c : {Dense{"dopri5", 1e-9}, Dense{"bs32", 1e-8}, Dense{"dop853", 1e-9}}) {
    for (double dt : {2.0, -2.0}) {
      long calls = 0;
      auto f = [&calls](const OdeState& y) {
        ++calls;
        return rotation(y);
      };
      const OdeState y0{0.0, 0.05, 0.1, 0.0};
      AdaptiveIntegrator integrator(*find_embedded_pair(c.name), 1e-10, f);
      integrator.start(0.0, y0, f(y0), dt);
      double worst = 0.0;
      for (int n = 1; n <= 3000; ++n) {
        const OdeState& y = integrator.advance_to(n * dt);
        EXPECT_EQ(integrator.time(), n * dt);
        worst = std::max(worst, max_error(y, rotated(y0, n * dt)));
      }
      EXPECT_LT(worst, c.bound) << c.name << " dt " << dt;
      EXPECT_LT(calls, 3000) << c.name << " dt " << dt;
      EXPECT_EQ(integrator.count().evaluations + 1, calls);
    }
  }
}

// Rates that depend on the time are evaluated at each stage's own time:
// dy/dt = (cos w t, -sin w t, w t, 1) has y = y0 + (sin w t / w, (cos w t - 1) / w, w t^2 / 2, t).
TEST(EmbeddedPairs, RatesThatDependOnTheTimeAreTakenAtTheStageTimes) {
  const double w = 1e-3;
  auto f = [w](double t, const OdeState&) { return OdeState{std::cos(w * t), -std::sin(w * t), w * t, 1.0}; };
  for (const char* name : {"dopri5", "bs32", "dop853"}) {
    const OdeState y0{0.1, 0.2, 0.3, 0.4};
    AdaptiveIntegrator integrator(*find_embedded_pair(name), 1e-10, f);
    integrator.start(0.0, y0, f(0.0, y0), 500.0);
    double worst = 0.0;
    for (int n = 1; n <= 40; ++n) {
      const double t = 500.0 * n;
      const OdeState exact{y0[0] + std::sin(w * t) / w, y0[1] + (std::cos(w * t) - 1.0) / w,
                           y0[2] + w * t * t / 2.0, y0[3] + t};
      worst = std::max(worst, max_error(integrator.advance_to(t), exact) / (1.0 + std::fabs(exact[2])));
    }
    EXPECT_LT(worst, 1e-8) << name;
  }
}

// A stage the rates cannot be evaluated at (NaN, as when a trial step
// carries e past 1) fails its step, which is retried shorter; the run goes
// on along the trajectory, which never goes there.
TEST(EmbeddedPairs, AStageWithoutRatesShortensTheStep) {
  auto f = [](const OdeState& y) {
    if (std::hypot(y[0], y[1]) > 0.1002) return OdeState{NAN, NAN, NAN, NAN};
    return rotation(y);
  };
  const OdeState y0{0.1, 0.0, 0.0, 0.0};
  AdaptiveIntegrator integrator(*find_embedded_pair("dopri5"), 1e-4, f);
  integrator.start(0.0, y0, f(y0), 5000.0);
  for (int n = 1; n <= 20; ++n)
    EXPECT_LT(max_error(integrator.advance_to(n * 5000.0), rotated(y0, n * 5000.0)), 1e-3);
  EXPECT_GT(integrator.count().rejected, 0);
}

// dy/dt = y^2 from y = 1 leaves every bound at t = 1: the integrator stops
// with a fault instead of creeping on.
TEST(EmbeddedPairs, BlowUpIsRefused) {
  auto f = [](const OdeState& y) { return OdeState{y[0] * y[0], 0.0, 0.0, 0.0}; };
  const OdeState y0{1.0, 0.0, 0.0, 0.0};
  AdaptiveIntegrator integrator(*find_embedded_pair("dopri5"), 1e-10, f);
  integrator.start(0.0, y0, f(y0), 2.0);
  EXPECT_THROW(integrator.advance_to(2.0), IntegrationFault);
}

// Tolerances below ten times the spacing of doubles at 1 are refused where
// the integrator is made (DOPRI5's limit); that value itself is taken.
TEST(EmbeddedPairs, TolerancesBelowTheRoundingOfDoublesAreRefused) {
  for (const char* name : {"dopri5", "bs32"}) {
    const EmbeddedPair& pair = *find_embedded_pair(name);
    for (double tol : {1e-300, 1e-20, 1e-16, 2.2e-15, 0.0, std::numeric_limits<double>::quiet_NaN()})
      EXPECT_THROW(AdaptiveIntegrator(pair, tol, rotation), std::invalid_argument) << name << " " << tol;
    EXPECT_NO_THROW(AdaptiveIntegrator(pair, smallest_tolerance, rotation)) << name;
  }
}

// The integrations below would step without end; the rates end them after
// a fixed number of evaluations (more than the integrator may take), so that
// the test ends either way.
struct EvaluationsSpent {};

class BudgetedRates {
 public:
  BudgetedRates(double speed, double noise) : speed_(speed), noise_(noise) {}
  OdeState operator()(const OdeState& y) {
    if (++evaluations_ > budget) throw EvaluationsSpent{};
    // A fixed sequence in [-1, 1) stands for the rounding noise of the rates.
    const double u = static_cast<double>((evaluations_ * 2654435761L) % 1000) / 500.0 - 1.0;
    OdeState r = rotation(y);
    for (double& v : r) v *= speed_ * (1.0 + noise_ * u);
    return r;
  }
  static constexpr long budget = 20 * max_steps_per_output;

 private:
  double speed_, noise_;
  long evaluations_ = 0;
};

IntegrationFault::Reason fault_of(const char* pair, double tol, BudgetedRates rates, double t0, double span) {
  AdaptiveIntegrator integrator(*find_embedded_pair(pair), tol, rates);
  const OdeState y0{0.1, 0.0, 0.2, 0.0};
  integrator.start(t0, y0, rotation(y0), span);
  try {
    integrator.advance_to(t0 + span);
  } catch (const IntegrationFault& fault) {
    return fault.reason;
  } catch (const EvaluationsSpent&) {
    ADD_FAILURE() << pair << ": still stepping after " << BudgetedRates::budget << " evaluations";
    throw;
  }
  ADD_FAILURE() << pair << ": no fault";
  return IntegrationFault::Reason::non_finite;
}

// Rates whose noise (1e-7 of their size) lies far above the smallest
// tolerance: the steps settle on the noise (some 4 million over the span)
// and the integration stops at the step limit instead.
TEST(EmbeddedPairs, StepsSettledOnTheRatesNoiseStopAtTheStepLimit) {
  for (const char* pair : {"dopri5", "bs32"})
    EXPECT_EQ(fault_of(pair, smallest_tolerance, BudgetedRates(1.0, 1e-7), 0.0, 1e5),
              IntegrationFault::Reason::step_limit)
        << pair;
}

// At t = 1e17 (doubles 16 apart) a step of a fast rotation no longer moves
// t: the integration stops instead of stepping on the spot.
TEST(EmbeddedPairs, AStepLostInTheRoundingOfTheTimeStops) {
  for (const char* pair : {"dopri5", "bs32"})
    EXPECT_EQ(fault_of(pair, 1e-10, BudgetedRates(1e4, 0.0), 1e17, 64.0),
              IntegrationFault::Reason::step_below_time_rounding)
        << pair;
}

// Under a circular planet in the reference plane the averaged function
// depends on N and P only through P - N: sqrt(1 - e^2) cos i and R itself
// are constants of the motion. A body of Pallas's e and i (at 0.8 AU, where
// the motion is slower and 24 samples already make the planet's ring
// axisymmetric to 1e-19) over 1 Myr.
TEST(NonsingularMotion, KeepsTheKozaiConstantAndTheFunctionOverAMillionYears) {
  const int ns = 24;
  const double m = 9.54786e-4, a = 0.8;
  auto samples = std::make_unique<OrbitSamples>();
  sample_orbit(SecularOrbit{5.2026, 0.0, 0.0, 0.0, 0.0}, first_planet_slot, ns, *samples);
  const PlanetRings rings{&m, 1, ns, nullptr};
  double r_total = 0.0;
  auto f = [&](const NonsingularState& y) {
    const NonsingularEvaluation ev = evaluate_nonsingular(a, y, 1.0, 365.25, rings, *samples);
    r_total = ev.r_total;
    return ev.rates;
  };
  const NonsingularState y0 =
      to_nonsingular(0.2303, 34.84 * deg_to_rad, 173.08 * deg_to_rad, 123.2 * deg_to_rad);
  const double K0 = kozai_constant(0.2303, 34.84 * deg_to_rad);
  AdaptiveIntegrator integrator(*find_embedded_pair("dopri5"), 1e-10, f);
  const NonsingularState dy0 = f(y0);
  const double R0 = r_total;
  integrator.start(0.0, y0, dy0, 5e4);
  double e_min = 1.0, e_max = 0.0;
  for (int out = 1; out <= 20; ++out) {
    integrator.advance_to(out * 5e4);
    const SecularOrbit o = from_nonsingular(a, integrator.state());
    EXPECT_LT(std::fabs(kozai_constant(o.e, o.i) - K0) / K0, 1e-7) << "t = " << out * 5e4;
    EXPECT_LT(std::fabs(r_total - R0) / R0, 1e-8) << "t = " << out * 5e4;
    e_min = std::min(e_min, o.e);
    e_max = std::max(e_max, o.e);
  }
  // The motion is not trivial: e and i trade against each other.
  EXPECT_GT(e_max - e_min, 0.02);
}

// A body started at e = 0 and i = 0 under an eccentric, inclined planet is
// driven out of both at the rates of the forcing and followed through.
TEST(NonsingularMotion, FollowsABodyStartedAtZeroEAndI) {
  const int ns = 64;
  const double m = 9.54786e-4, a = 2.5;
  auto samples = std::make_unique<OrbitSamples>();
  sample_orbit(SecularOrbit{5.2026, 0.048, 1.3 * deg_to_rad, 1.75, 0.26}, first_planet_slot, ns, *samples);
  const PlanetRings rings{&m, 1, ns, nullptr};
  auto f = [&](const NonsingularState& y) {
    return evaluate_nonsingular(a, y, 1.0, 365.25, rings, *samples).rates;
  };
  const NonsingularState y0{0.0, 0.0, 0.0, 0.0};
  AdaptiveIntegrator integrator(*find_embedded_pair("dopri5"), 1e-10, f);
  integrator.start(0.0, y0, f(y0), 1000.0);
  double e_max = 0.0, i_max = 0.0;
  for (int out = 1; out <= 50; ++out) {
    integrator.advance_to(out * 1000.0);
    const SecularOrbit o = from_nonsingular(a, integrator.state());
    ASSERT_TRUE(std::isfinite(o.e) && std::isfinite(o.i) && std::isfinite(o.N) && std::isfinite(o.P));
    e_max = std::max(e_max, o.e);
    i_max = std::max(i_max, o.i);
  }
  // The forced eccentricity is of the planet's order, and the free one
  // equals it: e swings up to about twice the forced value.
  EXPECT_GT(e_max, 0.02);
  EXPECT_LT(e_max, 0.2);
  EXPECT_GT(i_max, 0.5 * 1.3 * deg_to_rad);
  EXPECT_LT(i_max, 3.0 * 1.3 * deg_to_rad);
}

struct DriftCase {
  std::string what;
  double potential, kozai;
  bool watch_kozai;
  DriftQuantity expected;
};

TEST(DriftMonitor, ReportsTheFirstDriftBeyondTheThresholdOnce) {
  const DriftCase cases[] = {
      {"within", 1.0 + 9e-4, 0.5 * (1.0 - 9e-4), true, DriftQuantity::none},
      {"potential", 1.0 + 1.1e-3, 0.5, true, DriftQuantity::potential},
      {"kozai", 1.0, 0.5 * (1.0 + 1.1e-3), true, DriftQuantity::kozai},
      {"kozai not watched", 1.0, 0.6, false, DriftQuantity::none},
      {"not a number", std::numeric_limits<double>::quiet_NaN(), 0.5, true, DriftQuantity::potential},
  };
  for (const DriftCase& c : cases) {
    DriftMonitor m{1e-3, c.watch_kozai};
    EXPECT_EQ(observe_drift(m, 1.0, 0.5).quantity, DriftQuantity::none) << c.what;
    EXPECT_EQ(observe_drift(m, c.potential, c.kozai).quantity, c.expected) << c.what;
    EXPECT_EQ(observe_drift(m, 2.0, 2.0).quantity,
              c.expected == DriftQuantity::none ? DriftQuantity::potential : DriftQuantity::none)
        << c.what;
  }
  const SecularOrbit flat[] = {{5.2, 0.0, 0.0, 1.0, 2.0}, {9.5, 0.0, 0.0, 0.0, 0.0}};
  const SecularOrbit tilted[] = {{5.2, 0.0, 0.0, 1.0, 2.0}, {9.5, 0.0, 1e-3, 0.0, 0.0}};
  EXPECT_TRUE(circular_coplanar(flat, 2));
  EXPECT_FALSE(circular_coplanar(tilted, 2));
}

}  // namespace
