// The line searches' components formed with the sine alone (ecc_h, inc_p)
// against the vectors formed with sine and cosine together (ecc_vector,
// inc_vector, whose sine the compiler takes from the C library's sincos):
// the same bits on the textbook cases and on 13 million arguments, among
// them multiples of pi/2 and their neighbours, large and tiny angles, and
// the values that are not finite.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "history/history.hpp"

namespace {

using namespace orbit_history;

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// The sine of sincos, called as the vectors' code calls it.
double sine_of_sincos(double x) {
  double s, c;
  ::sincos(x, &s, &c);
  return s;
}

TEST(LineSearchComponents, TextbookCases) {
  // node = 350, argper = 20: the perihelion at 370 degrees, h = e sin 10.
  EXPECT_EQ(bits(ecc_h(0.1, 350.0, 20.0)), bits(ecc_vector(0.1, 350.0, 20.0).second));
  EXPECT_NEAR(ecc_h(0.1, 350.0, 20.0), 0.1 * std::sin(10.0 * deg_to_rad), 1e-16);
  // i = 10, node = 90: p = 10; e = 0 and i = 0 give 0 whatever the angles.
  EXPECT_EQ(inc_p(10.0, 90.0), 10.0);
  EXPECT_EQ(bits(ecc_h(0.0, 123.0, 45.0)), bits(0.0));
  EXPECT_EQ(bits(inc_p(0.0, 77.0)), bits(0.0));
}

TEST(LineSearchComponents, SineAloneIsTheSineOfSincos) {
  std::mt19937_64 rng(20261225);
  std::uniform_real_distribution<double> degrees(-720.0, 1080.0);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  constexpr double half_pi = 1.5707963267948966;
  long checked = 0;
  auto check = [&](double x) {
    ASSERT_EQ(bits(std::sin(x)), bits(sine_of_sincos(x))) << std::hexfloat << x;
    ++checked;
  };
  for (int k = 0; k < 3000000; ++k) {
    // The history's angles: a sum of two angles in degrees, converted.
    const double node = degrees(rng), argper = degrees(rng);
    const double e = unit(rng);
    ASSERT_EQ(bits(ecc_h(e, node, argper)), bits(ecc_vector(e, node, argper).second))
        << node << " " << argper;
    ASSERT_EQ(bits(inc_p(e * 30.0, node)), bits(inc_vector(e * 30.0, node).second)) << node;
    checked += 2;
    // Any double in wide ranges of magnitude.
    check(std::ldexp(unit(rng), static_cast<int>(rng() % 80) - 60) * (rng() & 1 ? 1 : -1));
    check(std::bit_cast<double>(rng() & 0x7fffffffffffffffu));
  }
  // Multiples of pi/2 (where the reduction is hardest) and their neighbours.
  for (int m = -200000; m <= 200000; ++m) {
    const double x = m * half_pi;
    check(x);
    check(std::nextafter(x, INFINITY));
    check(std::nextafter(x, -INFINITY));
  }
  for (const double x : {0.0, -0.0, 5e-324, -5e-324, 1e-300, 1e22, 1e300, std::numeric_limits<double>::max(),
                         std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()})
    check(x);
  EXPECT_GT(checked, 13000000);
}

}  // namespace
