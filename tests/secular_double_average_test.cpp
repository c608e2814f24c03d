// The double average of 1/distance against closed forms and symmetries, and
// the fast form of the double sum against the plain loop, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "secular/disturbing_function.hpp"
#include "secular/inverse_distance_sum.hpp"
#include "secular/level_map.hpp"
#include "secular/orbit_sampling.hpp"
#include "secular/reference_loops.hpp"

using namespace secular;

namespace {

constexpr double pi_ref = 3.14159265358979323846;

// Complete elliptic integral of the first kind by the arithmetic-geometric mean.
double elliptic_k(double k) {
  double a = 1.0, b = std::sqrt(1.0 - k * k);
  for (int n = 0; n < 40; ++n) {
    const double an = 0.5 * (a + b);
    b = std::sqrt(a * b);
    a = an;
  }
  return pi_ref / (2.0 * a);
}

struct CoplanarCase {
  double a_body, a_planet;
  int ns;
};

void PrintTo(const CoplanarCase& c, std::ostream* os) {
  *os << "a=" << c.a_body << " planet a=" << c.a_planet << " ns=" << c.ns;
}

class SecularCoplanarCircles : public ::testing::TestWithParam<CoplanarCase> {};

// Two circular coplanar rings: <1/d> = 2 K(k) / (pi (a + a')), k = 2 sqrt(a a')/(a + a').
TEST_P(SecularCoplanarCircles, DoubleAverageMatchesTheEllipticIntegral) {
  const auto [a, ap, ns] = GetParam();
  auto s = std::make_unique<OrbitSamples>();
  sample_orbit(SecularOrbit{a, 0.0, 0.0, 0.3, 1.1}, level_body_slot, ns, *s);
  sample_orbit(SecularOrbit{ap, 0.0, 0.0, 2.0, 4.0}, level_first_planet_slot, ns, *s);
  const double mass = 1.0;
  const double average = level_potential_without_k2(*s, &mass, 1, ns);
  const double k = 2.0 * std::sqrt(a * ap) / (a + ap);
  EXPECT_NEAR(average / (2.0 * elliptic_k(k) / (pi_ref * (a + ap))), 1.0, 1e-11);
}

INSTANTIATE_TEST_SUITE_P(Rings, SecularCoplanarCircles,
                         ::testing::Values(CoplanarCase{1.0, 5.2, 200}, CoplanarCase{2.5, 5.2, 400},
                                           CoplanarCase{9.5, 5.2, 400}, CoplanarCase{30.0, 19.2, 200}));

// For a planet on a circle in the reference plane the averaged function is
// even in the argument of perihelion about 90 degrees: w and 180 - w agree.
TEST(SecularLevelMap, SymmetricAboutNinetyDegrees) {
  auto s = std::make_unique<OrbitSamples>();
  sample_orbit(SecularOrbit{5.2, 0.0, 0.0, 0.0, 0.0}, level_first_planet_slot, 200, *s);
  const double mass = 1e-3, d = pi_ref / 180.0;
  for (double w : {10.0, 35.0, 70.0}) {
    double value[2];
    for (int k = 0; k < 2; ++k) {
      const double ww = k == 0 ? w : 180.0 - w;
      sample_orbit(SecularOrbit{2.0, 0.5, 40.0 * d, 1.0, 1.0 + ww * d}, level_body_slot, 200, *s);
      value[k] = level_potential_without_k2(*s, &mass, 1, 200);
    }
    EXPECT_NEAR(value[0] / value[1], 1.0, 1e-11) << "w = " << w;
  }
}

// Rings that come close to each other: an eccentric, inclined body and planets
// whose rings pass near it, with radii that catch some pairs.
struct CrowdedRings {
  std::unique_ptr<OrbitSamples> s = std::make_unique<OrbitSamples>();
  double hill[max_planets];
  int np;

  CrowdedRings(int ns, int planets) : np(planets) {
    const auto copies = displace_body(SecularOrbit{3.0, 0.45, 0.2, 1.0, 2.0});
    for (int c = 0; c < body_copies; ++c) sample_orbit(copies[c], body_slot + c, ns, *s);
    for (int p = 0; p < np; ++p) {
      sample_orbit(SecularOrbit{1.8 + 0.4 * p, 0.05 * (p % 4), 0.03 * p, 0.7 * p, 1.3 * p},
                   first_planet_slot + p, ns, *s);
      hill[p] = 0.4 + 0.05 * p;
    }
  }
};

class SecularFastSum : public ::testing::TestWithParam<int> {};

TEST_P(SecularFastSum, AgreesWithThePlainLoopBitForBit) {
  const int ns = GetParam();
  CrowdedRings rings(ns, 9);
  const RingPairs pairs{rings.s.get(), body_slot, body_copies, first_planet_slot, rings.np, ns, 0, ns};
  CopyPlanetTable fast{}, plain{}, fast_w{}, plain_w{};
  add_inverse_distances(pairs, fast);
  add_inverse_distances_plain(pairs, plain);
  const CloseApproach cf = add_inverse_distances_watched(pairs, rings.hill, fast_w);
  const CloseApproach cp = add_inverse_distances_watched_plain(pairs, rings.hill, plain_w);
  EXPECT_EQ(0, std::memcmp(&fast, &plain, sizeof fast));
  EXPECT_EQ(0, std::memcmp(&fast_w, &plain, sizeof fast));
  EXPECT_EQ(0, std::memcmp(&plain_w, &plain, sizeof fast));
  EXPECT_NE(cp.planet, -1);  // the radii do catch pairs
  EXPECT_EQ(cf.planet, cp.planet);
  EXPECT_EQ(cf.key, cp.key);
}

TEST_P(SecularFastSum, LevelMapAgreesWithThePlainLoopBitForBit) {
  const int ns = GetParam();
  CrowdedRings rings(ns, 9);
  // Level-map slots: the body in slot 0, planets from slot 1 (here the copies
  // and planets of the crowded set stand in for them).
  const double mass[9] = {1e-3, 3e-4, 4e-5, 5e-5, 1e-6, 2e-7, 1e-3, 3e-3, 1e-9};
  EXPECT_EQ(level_potential_without_k2(*rings.s, mass, 9, ns),
            level_potential_without_k2_plain(*rings.s, mass, 9, ns));
}

// Even and odd sample counts, so that the grouped body samples and the
// remainder after the last group both run.
INSTANTIATE_TEST_SUITE_P(SampleCounts, SecularFastSum, ::testing::Values(400, 200, 37, 23, 14));

// Hand-placed rings for the close-approach flag. Body samples j = 1..4 (the
// ring's entries 0..3) of copy c at (10 j, 10 c, 0); planet p (from 1, as the
// flag counts them) has samples far away except where a case puts one at
// distance `d` from a chosen body sample. `expected` is the flag: the planet
// from 1, or 0 when no pair came close.
struct ClosePair {
  int j, c, p;
  double d;
};

struct WatchCase {
  const char* what;
  std::vector<ClosePair> pairs;
  int expected;
};

void PrintTo(const WatchCase& c, std::ostream* os) { *os << c.what; }

class SecularWatch : public ::testing::TestWithParam<WatchCase> {};

TEST_P(SecularWatch, FlagIsThePlanetOfTheLastClosePair) {
  constexpr int ns = 4, np = 3;
  auto s = std::make_unique<OrbitSamples>();
  for (int c = 0; c < body_copies; ++c)
    for (int j = 1; j <= ns; ++j) {
      s->x[body_slot + c][j - 1] = 10.0 * j;
      s->y[body_slot + c][j - 1] = 10.0 * c;
    }
  for (int p = 0; p < np; ++p)
    for (int l = 0; l < ns; ++l) {
      s->x[first_planet_slot + p][l] = 1000.0 + l;
      s->z[first_planet_slot + p][l] = 1000.0 * (p + 1);
    }
  for (std::size_t k = 0; k < GetParam().pairs.size(); ++k) {
    const ClosePair& cp = GetParam().pairs[k];
    const int row = first_planet_slot + cp.p - 1, l = static_cast<int>(k);
    s->x[row][l] = 10.0 * cp.j;
    s->y[row][l] = 10.0 * cp.c;
    s->z[row][l] = cp.d;
  }
  const double hill[np] = {2.0, 2.0, 2.0};
  const RingPairs pairs{s.get(), body_slot, body_copies, first_planet_slot, np, ns, 0, ns};
  CopyPlanetTable sums{};
  EXPECT_EQ(add_inverse_distances_watched(pairs, hill, sums).planet + 1, GetParam().expected);
  sums = {};
  EXPECT_EQ(add_inverse_distances_watched_plain(pairs, hill, sums).planet + 1, GetParam().expected);
  sums = {};
  const double mass[np] = {1.0, 1.0, 1.0};
  EXPECT_EQ(secular_potential_watched(*s, mass, np, ns, hill, sums), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, SecularWatch,
    ::testing::Values(WatchCase{"none", {}, 0}, WatchCase{"exactly at the radius", {{2, 0, 1, 2.0}}, 0},
                      WatchCase{"one", {{2, 0, 2, 1.0}}, 2},
                      WatchCase{
                          "later planet of the same sample and copy", {{3, 1, 2, 1.0}, {3, 1, 1, 1.0}}, 2},
                      WatchCase{"later body sample beats later planet", {{2, 0, 3, 1.0}, {3, 0, 1, 1.5}}, 1},
                      WatchCase{"later copy of the same sample", {{4, 0, 3, 1.0}, {4, 4, 1, 1.0}}, 1},
                      WatchCase{"only a displaced copy", {{1, 3, 2, 0.5}}, 2}),
    [](const auto& info) {
      std::string n = info.param.what;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

}  // namespace
