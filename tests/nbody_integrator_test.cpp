// The test integrator (tools/nbody) that makes the real histories: the
// asteroids' published elements carried to the planets' epoch, elements
// and states both ways, the Kepler drift against Kepler's equation, the
// Wisdom-Holman map's energy error on the giant planets, and the history
// lines it writes.
#include <gtest/gtest.h>

#include <cmath>

#include "history_writer.hpp"
#include "orbital_elements.hpp"
#include "solar_system_start.hpp"
#include "wisdom_holman.hpp"

namespace {

using nbody::Elements;

double angle_gap(double a, double b) {
  const double d = std::fmod(std::abs(a - b), 360.0);
  return std::min(d, 360.0 - d);
}

struct ElementCase {
  const char* name;
  Elements el;
};

void PrintTo(const ElementCase& c, std::ostream* os) { *os << c.name; }

class ElementsBothWays : public ::testing::TestWithParam<ElementCase> {};

TEST_P(ElementsBothWays, StateAndBackGiveTheElements) {
  const Elements& el = GetParam().el;
  const double mu = nbody::gm_sun;
  const Elements back = nbody::elements_from_state(nbody::state_from_elements(el, mu), mu);
  EXPECT_NEAR(back.a, el.a, 1e-12 * el.a);
  EXPECT_NEAR(back.e, el.e, 1e-12);
  EXPECT_NEAR(back.i, el.i, 1e-10);
  EXPECT_LT(angle_gap(back.node, el.node), 1e-9);
  EXPECT_LT(angle_gap(back.node + back.argper, el.node + el.argper), 1e-8);
  EXPECT_LT(angle_gap(back.node + back.argper + back.mean_anomaly, el.node + el.argper + el.mean_anomaly),
            1e-8);
}

INSTANTIATE_TEST_SUITE_P(Orbits, ElementsBothWays,
                         ::testing::Values(ElementCase{"ceres", {2.7693, 0.0769, 10.59, 80.30, 73.81, 130.32}},
                                           ElementCase{"pallas", {2.773, 0.23, 34.84, 173.08, 310.05, 96.15}},
                                           ElementCase{"retrograde", {1.5, 0.4, 150.0, 10.0, 200.0, 359.0}},
                                           ElementCase{"high_e", {3.0, 0.9, 5.0, 300.0, 20.0, 1.0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeplerDrift, FollowsKeplersEquation) {
  // A drift of dt advances the mean anomaly by n dt and nothing else.
  const double mu = nbody::gm_sun;
  const Elements el{2.4, 0.2, 7.0, 100.0, 150.0, 30.0};
  const double n = std::sqrt(mu / (el.a * el.a * el.a));  // rad/yr
  for (const double dt : {0.01, 0.25, 1.7, 3.718}) {
    nbody::State s = nbody::state_from_elements(el, mu);
    ASSERT_TRUE(nbody::kepler_drift(s.r, s.v, mu, dt));
    Elements moved = el;
    moved.mean_anomaly += n * dt * 180.0 / 3.141592653589793;
    const nbody::State want = nbody::state_from_elements(moved, mu);
    EXPECT_NEAR(s.r.x, want.r.x, 1e-12);
    EXPECT_NEAR(s.r.y, want.r.y, 1e-12);
    EXPECT_NEAR(s.r.z, want.r.z, 1e-12);
    EXPECT_NEAR(s.v.x, want.v.x, 1e-11);
    EXPECT_NEAR(s.v.y, want.v.y, 1e-11);
  }
  nbody::Vec3 r{1, 0, 0}, v{0, 10, 0};  // unbound
  EXPECT_FALSE(nbody::kepler_drift(r, v, mu, 1.0));
}

TEST(SolarSystemStart, CarriesThePublishedMeanAnomaliesToThePlanetsEpoch) {
  // The asteroids' elements as published at their own epochs, the mean
  // anomaly moved back to the planets' 1994 Sep 5.0 (JD 2449600.5) by the
  // two-body mean motion: (1) Ceres from 2020 Jan 1.0 (JD 2458849.5, M =
  // 130.316 deg), (2) Pallas from 1995 May 23.0 (JD 2449860.5, M = 354.074).
  const nbody::SolarSystemStart start = nbody::solar_system_start();
  ASSERT_EQ(start.asteroids.size(), 10u);
  const double gm0 = nbody::gm_sun * start.central_mass;
  struct Case {
    std::size_t index;
    double a, jd, published_m;
  };
  for (const Case c : {Case{0, 2.769289292143484, 2458849.5, 130.3159688200986},
                       Case{1, 2.771340476505324, 2449860.5, 354.0740855566733}}) {
    const Elements& el = start.asteroids[c.index].elements;
    EXPECT_DOUBLE_EQ(el.a, c.a);
    const double n_deg = std::sqrt(gm0 / (c.a * c.a * c.a)) * 180.0 / 3.141592653589793;
    const double years = (c.jd - 2449600.5) / nbody::days_per_year;
    EXPECT_LT(angle_gap(el.mean_anomaly + n_deg * years, c.published_m), 1e-9) << c.index;
    EXPECT_GE(el.mean_anomaly, 0.0);
    EXPECT_LT(el.mean_anomaly, 360.0);
  }
  // Pallas moves back 260 days at 0.2136 deg/day: about 55.5 deg.
  EXPECT_NEAR(start.asteroids[1].elements.mean_anomaly, 298.53, 0.01);
}

TEST(WisdomHolman, KeepsTheGiantsEnergy) {
  // A symplectic map: the energy error stays bounded (no drift), about 1e-6
  // at a step of a 47th of Jupiter's period.
  const nbody::SolarSystemStart start = nbody::solar_system_start();
  const double gm0 = nbody::gm_sun * start.central_mass;
  std::vector<double> gm;
  std::vector<nbody::State> planets;
  for (const nbody::Body& b : start.planets) {
    gm.push_back(nbody::gm_sun * b.mass);
    planets.push_back(b.state);
  }
  nbody::WhSystem sys = nbody::make_system(gm0, gm, planets, {});
  const double e0 = nbody::energy(sys);
  double worst = 0;
  for (int k = 0; k < 100; ++k) {
    ASSERT_TRUE(nbody::advance(sys, 0.25, 400));
    worst = std::max(worst, std::abs(nbody::energy(sys) / e0 - 1));
  }
  EXPECT_LT(worst, 2e-6);
  EXPECT_GT(worst, 0);
  EXPECT_DOUBLE_EQ(sys.time, 10000.0);
  // Jupiter's semimajor axis stays near its 5.20 AU.
  const Elements j = nbody::elements_from_state(nbody::planet_state(sys, 0), gm0 + gm[0]);
  EXPECT_NEAR(j.a, 5.20, 0.01);
}

TEST(HistoryWriter, WritesTheEpochRecordsAndObjectLines) {
  std::string out;
  nbody::append_header(out, "first", "second");
  nbody::append_epoch(out, 1000, {7, 4005}, {{2.5, 0.125, 5.5, 10, 20, 30}, {5.2, 0.05, 1.3, 100, 274.25, 19.5}});
  nbody::append_epoch(out, 2000, {7}, {{2.5, 0.125, 5.5, 10, 20, 30}}, true);
  EXPECT_EQ(out,
            "first\nsecond\n"
            "1000 2\n7 2.5 0.125 5.5 10 20 30\n4005 5.2 0.05 1.3 100 274.25 19.5\n"
            "2000 1\n7 2.5000000 0.12500000 5.500000 10.000000 20.000000 30.000\n");
}

}  // namespace
