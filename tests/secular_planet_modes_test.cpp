// Planets on secular modes: the term table as properfreq writes it, the
// orbits that the terms give, the first-order (Laplace-Lagrange) modes of
// the planets against Murray & Dermott's Jupiter-Saturn example, and the
// exact gradient of the ring average against central differences.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <stdexcept>

#include "secular/central_slopes.hpp"
#include "secular/disturbing_function.hpp"
#include "secular/laplace_lagrange_modes.hpp"
#include "secular/nonsingular_elements.hpp"
#include "secular/orbit_sampling.hpp"
#include "secular/planet_modes.hpp"
#include "secular/planet_modes_table.hpp"
#include "secular/ring_gradient.hpp"
#include "secular/secular_constants.hpp"
#include "secular/step_team.hpp"

using namespace secular;

namespace {

constexpr const char* two_runs =
    "# properfreq: an older run\n"
    "#     object signal term ...\n"
    "           9      z    1     1.000000  0.7E-06  0.5E-01  10.000000  0.1E-03  0.1E-04  free\n"
    "# properfreq: terms of z = e exp(i varpi) and zeta = i exp(i Omega) per object, strongest first\n"
    "#     object signal term       f(\"/yr)      f(cycles/yr)         amplitude  phase(deg)   "
    "sigma_f(\"/yr)   "
    "sigma_amp           name\n"
    "           5      z    1      4.257019  0.3284736657E-05  0.4400000000E-01   14.000000      0.1E-03  "
    "0.5E-05             g5\n"
    "           5      z    2     28.245000  0.2179398148E-04  0.1500000000E-01  300.000000      0.1E-03  "
    "0.5E-05             g6\n"
    "           5   zeta    1    -26.345000 -0.2032793210E-04  0.3000000000E+00  100.000000      0.1E-03  "
    "0.5E-05             s6\n"
    "           6      z    1     28.245000  0.2179398148E-04  0.4800000000E-01   92.000000      0.1E-03  "
    "0.5E-05             g6\n";

TEST(PlanetModesTable, LastRunObjectsInOrderOfAppearance) {
  const auto table = parse_planet_modes_table(two_runs);
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].object, 5);
  EXPECT_EQ(table[1].object, 6);
  ASSERT_EQ(table[0].modes.z.size(), 2u);
  ASSERT_EQ(table[0].modes.zeta.size(), 1u);
  EXPECT_TRUE(table[1].modes.zeta.empty());
  EXPECT_DOUBLE_EQ(table[0].modes.z[1].amplitude, 0.015);
  EXPECT_EQ(table[0].modes.z[0].phase, 14.0 * deg_to_rad);
  EXPECT_EQ(table[0].modes.zeta[0].amplitude, 0.3 * deg_to_rad);
  EXPECT_NEAR(table[0].modes.zeta[0].frequency, -26.345 / 3600.0 * deg_to_rad, 1e-20);
  const auto chosen = select_objects(table, {6, 5});
  EXPECT_EQ(chosen[0].z[0].phase, 92.0 * deg_to_rad);
  EXPECT_THROW(select_objects(table, {7}), std::invalid_argument);
}

TEST(PlanetModesTable, RefusesLinesThatAreNotTerms) {
  const char* bad[] = {"5 z 1 4.2 0.3 0.04\n", "5 w 1 4.2 0.3 0.04 14\n", "5 z 1 nan 0.3 0.04 14\n",
                       "5 z 1 4.2 0.3 -0.04 14\n", "x z 1 4.2 0.3 0.04 14\n"};
  for (const char* text : bad) {
    try {
      parse_planet_modes_table(std::string("# header\n") + text);
      ADD_FAILURE() << text;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()).rfind("line 2: ", 0), 0u) << e.what();
    }
  }
}

TEST(PlanetModes, OneTermGivesItsElementsExactlyAndTermsAddAsVectors) {
  PlanetModes one;
  one.z = {{0.0, 0.048, 14.7 * deg_to_rad}};
  one.zeta = {{0.0, 1.3 * deg_to_rad, 100.5 * deg_to_rad}};
  const SecularOrbit o = orbit_on_modes(one, 5.2, -12345.0);
  EXPECT_EQ(o.a, 5.2);
  EXPECT_EQ(o.e, 0.048);
  EXPECT_EQ(o.P, 14.7 * deg_to_rad);
  EXPECT_EQ(o.i, 1.3 * deg_to_rad);
  EXPECT_EQ(o.N, 100.5 * deg_to_rad);
  PlanetModes two;
  const double g1 = 1e-5, g2 = 3e-5;
  two.z = {{g1, 0.04, 0.3}, {g2, 0.01, 2.0}};
  for (double t : {0.0, 1e4, 3.3e5}) {
    const std::complex<double> z = std::polar(0.04, g1 * t + 0.3) + std::polar(0.01, g2 * t + 2.0);
    const SecularOrbit m = orbit_on_modes(two, 1.0, t);
    EXPECT_NEAR(m.e, std::abs(z), 1e-15);
    EXPECT_NEAR(m.P, std::arg(z), 1e-13);
    EXPECT_EQ(m.i, 0.0);
  }
}

// Jupiter and Saturn alone (Murray & Dermott, Solar System Dynamics,
// Section 7.4 and their Table 7.1 elements): the eigenfrequencies against
// the closed form of a 2 x 2 matrix built by hand from eqs. 7.9-7.12
// (g = 3.470 and 21.961 "/yr, s = 0 and -25.431 "/yr; the real g5, g6, s6
// differ through the terms of higher order that this theory leaves out).
TEST(LaplaceLagrangeModes, JupiterSaturnAgainstTheClosedForm) {
  const SecularOrbit planets[2] = {
      {5.202545, 0.0474622, 1.30667 * deg_to_rad, 100.0381 * deg_to_rad, 13.983865 * deg_to_rad},
      {9.554841, 0.0575481, 2.48795 * deg_to_rad, 113.1334 * deg_to_rad, 88.719425 * deg_to_rad}};
  const double mass[2] = {9.54786e-4, 2.85837e-4};
  const LaplaceLagrangeModes m = laplace_lagrange_modes(planets, mass, 2, 1.0);
  ASSERT_EQ(m.g.size(), 2u);
  const double alpha = planets[0].a / planets[1].a;
  const double b1 = laplace_coefficient(1.5, 1, alpha), b2 = laplace_coefficient(1.5, 2, alpha);
  EXPECT_NEAR(b1, 3.17296, 1e-5);  // Murray & Dermott's values at alpha = 0.5445
  EXPECT_NEAR(b2, 2.07110, 1e-5);
  const double n1 = gauss_k * std::sqrt(1.0 + mass[0]) / std::pow(planets[0].a, 1.5) * 365.25;
  const double n2 = gauss_k * std::sqrt(1.0 + mass[1]) / std::pow(planets[1].a, 1.5) * 365.25;
  const double f1 = 0.25 * n1 * mass[1] / (1.0 + mass[0]) * alpha * alpha;
  const double f2 = 0.25 * n2 * mass[0] / (1.0 + mass[1]) * alpha;
  const double trace = (f1 + f2) * b1, det = f1 * f2 * (b1 * b1 - b2 * b2);
  const double root = std::sqrt(trace * trace / 4.0 - det);
  EXPECT_NEAR(m.g[0], trace / 2.0 - root, 1e-12 * trace);
  EXPECT_NEAR(m.g[1], trace / 2.0 + root, 1e-12 * trace);
  EXPECT_NEAR(radians_to_arcsec_per_year(m.g[0]), 3.470, 1e-3);
  EXPECT_NEAR(radians_to_arcsec_per_year(m.g[1]), 21.961, 1e-3);
  EXPECT_NEAR(m.s[0], 0.0, 1e-12 * trace);
  EXPECT_NEAR(m.s[1], -trace, 1e-12 * trace);
  // The modes give the planets' own elements at t = 0.
  for (int j = 0; j < 2; ++j) {
    const SecularOrbit o = orbit_on_modes(m.planets[j], planets[j].a, 0.0);
    EXPECT_NEAR(o.e, planets[j].e, 1e-14);
    EXPECT_NEAR(std::remainder(o.P - planets[j].P, two_pi), 0.0, 1e-12);
    EXPECT_NEAR(o.i, planets[j].i, 1e-14);
    EXPECT_NEAR(std::remainder(o.N - planets[j].N, two_pi), 0.0, 1e-12);
  }
}

// The exact gradient of the ring average against central differences of the
// same double sum (steps 1e-4: truncation some 1e-8 relative).
TEST(RingGradient, AgreesWithCentralDifferencesAndSampling) {
  const SecularOrbit planets[2] = {{5.2, 0.048, 1.3 * deg_to_rad, 100.5 * deg_to_rad, 14.7 * deg_to_rad},
                                   {9.5, 0.054, 2.5 * deg_to_rad, 113.7 * deg_to_rad, 92.6 * deg_to_rad}};
  const double mass[2] = {9.5e-4, 2.9e-4};
  const double hill[2] = {0.35, 0.43};
  const int ns = 400;
  auto samples = std::make_unique<OrbitSamples>();
  for (int p = 0; p < 2; ++p) sample_orbit(planets[p], first_planet_slot + p, ns, *samples);
  const PlanetRings rings{mass, 2, ns, hill};
  for (const auto& body :
       {SecularOrbit{2.77, 0.076, 10.6 * deg_to_rad, 80.3 * deg_to_rad, 153.9 * deg_to_rad},
        SecularOrbit{2.36, 0.0, 0.0, 0.0, 0.0},
        SecularOrbit{1.84, 0.2, 46.6 * deg_to_rad, 38.0 * deg_to_rad, 298.8 * deg_to_rad}}) {
    const NonsingularState y = to_nonsingular(body.e, body.i, body.N, body.P);
    const NonsingularEvaluation exact =
        evaluate_nonsingular_exact_on(body.a, y, 1.0, 365.25, rings, *samples, 1, SumPath::plain);
    const NonsingularEvaluation central = evaluate_nonsingular(body.a, y, 1.0, 365.25, rings, *samples);
    EXPECT_NEAR(exact.r_total, central.r_total, 1e-13 * std::fabs(central.r_total));
    double scale = 0.0;
    for (double v : central.rates) scale = std::max(scale, std::fabs(v));
    for (int v = 0; v < 4; ++v) EXPECT_NEAR(exact.rates[v], central.rates[v], 1e-6 * scale) << v;
    // The ring is the sampling kernel's ring.
    RingDerivatives ring;
    ring_with_derivatives(body.a, y, ns, ring);
    sample_orbit(from_nonsingular(body.a, y), body_slot, ns, *samples);
    for (int j = 0; j < ns; j += 37) {
      EXPECT_NEAR(ring.x[j], samples->x[body_slot][j], 1e-11);  // the kernel stops its substitution at 1e-12
      EXPECT_NEAR(ring.z[j], samples->z[body_slot][j], 1e-11);
    }
    EXPECT_EQ(exact.flag, 0);
    // On a team kept for the run, as the steppers call it.
    StepTeam team(3);
    const NonsingularEvaluation on_team =
        evaluate_nonsingular_exact(body.a, y, 1.0, 365.25, rings, *samples, team);
    EXPECT_EQ(on_team.rates, exact.rates);
    EXPECT_EQ(on_team.r_total, exact.r_total);
    // A Hill radius that takes in every pair: the flag names that planet
    // on every path.
    const double wide_hill[2] = {10.0, 0.43};
    const PlanetRings wide{mass, 2, ns, wide_hill};
    for (SumPath path : {SumPath::plain, SumPath::sse2, SumPath::avx2, SumPath::avx512})
      if (sum_path_available(path)) {
        EXPECT_EQ(evaluate_nonsingular_exact_on(body.a, y, 1.0, 365.25, wide, *samples, 2, path).flag, 1)
            << sum_path_name(path);
      }
    // Both planets: the later one of the last pair wins, as in the double sum.
    const double both_hill[2] = {10.0, 20.0};
    const PlanetRings both{mass, 2, ns, both_hill};
    EXPECT_EQ(
        evaluate_nonsingular_exact_on(body.a, y, 1.0, 365.25, both, *samples, 3, chosen_sum_path()).flag, 2);
    // Every vector path and thread count gives the same doubles.
    for (SumPath path : {SumPath::plain, SumPath::sse2, SumPath::avx2, SumPath::avx512}) {
      if (!sum_path_available(path)) continue;
      for (int threads : {1, 3}) {
        const NonsingularEvaluation other =
            evaluate_nonsingular_exact_on(body.a, y, 1.0, 365.25, rings, *samples, threads, path);
        EXPECT_EQ(other.rates, exact.rates) << sum_path_name(path) << " " << threads;
        EXPECT_EQ(other.r_total, exact.r_total);
      }
    }
  }
}

}  // namespace
