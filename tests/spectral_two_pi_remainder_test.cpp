// The fast truncated remainder by 2 pi against std::fmod, bit for bit, on
// about 20 million arguments: the angles a scan really reduces, values up to
// 2^24 turns and past the fast path's limit, a few ulps around multiples of
// 2 pi (where the quotient estimate is off by one), and the special values;
// and the fit's angles in AVX2 lanes against the scalar loop.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "angle_lanes.hpp"
#include "spectral/two_pi_remainder.hpp"

namespace {

using spectral::reduction_two_pi;
using spectral::two_pi_remainder;

// Counts arguments whose remainder differs from fmod in any bit (NaN equal
// to NaN); reports the first.
struct BitCheck {
  std::int64_t checked = 0, differing = 0;
  void operator()(double x) {
    ++checked;
    const double want = std::fmod(x, reduction_two_pi);
    const double got = two_pi_remainder(x);
    const bool same = std::isnan(want)
                          ? std::isnan(got)
                          : std::bit_cast<std::uint64_t>(want) == std::bit_cast<std::uint64_t>(got);
    if (!same && differing++ == 0) {
      ADD_FAILURE() << std::hexfloat << "x=" << x << " fmod=" << want << " fast=" << got;
    }
  }
};

TEST(TwoPiRemainder, SplitAndReciprocalAreWhatTheProofNeeds) {
  namespace p = spectral::two_pi_parts;  // short name for the parts
  EXPECT_EQ(p::high + p::low, reduction_two_pi);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(p::high) & ((std::uint64_t{1} << 26) - 1), 0u);
  EXPECT_GE(std::fma(p::inverse_up, reduction_two_pi, -1.0), 0.0);
  EXPECT_LT(std::fma(std::nextafter(p::inverse_up, 0.0), reduction_two_pi, -1.0), 0.0);
}

TEST(TwoPiRemainder, ScanAngles) {
  // (2 pi t) f for epoch times and grid frequencies of scans: integer steps,
  // decimal steps from a large start, negative and decreasing times.
  BitCheck check;
  struct Grid {
    double t0, dt;
    int n;
  };
  for (const Grid g : {Grid{0, 1000, 5100}, Grid{2451545.0, 123.4, 5100}, Grid{-3.0e6, 250.5, 1200},
                       Grid{1.0e7, -700.0, 800}, Grid{0.125, 0.37, 3000}}) {
    const double step = 0.5 / g.dt / (g.n - 1);
    for (int k = 0; k < g.n; k += 3) {
      const double f = static_cast<double>(k) * step;
      for (int i = 0; i < g.n; i += 7) check((reduction_two_pi * (g.t0 + i * g.dt)) * f);
    }
  }
  EXPECT_GT(check.checked, 2'000'000);
  EXPECT_EQ(check.differing, 0);
}

TEST(TwoPiRemainder, RandomMagnitudesAndBothSigns) {
  BitCheck check;
  std::mt19937_64 gen(20260101);
  std::uniform_real_distribution<double> turns(0.0, 16777216.0);  // up to 2^24 turns
  std::uniform_real_distribution<double> exponent(-60.0, 40.0);
  for (int i = 0; i < 3'000'000; ++i) {
    const double a = turns(gen) * reduction_two_pi;
    check(a);
    check(-a);
    check(std::exp2(exponent(gen)) * (i % 2 ? 1 : -1));
  }
  // Every bit pattern class: raw random doubles of moderate exponent.
  for (int i = 0; i < 2'000'000; ++i) {
    std::uint64_t bits = gen();
    bits = (bits & 0x800FFFFFFFFFFFFFull) | (static_cast<std::uint64_t>(1003 + gen() % 60) << 52);
    check(std::bit_cast<double>(bits));
  }
  EXPECT_EQ(check.differing, 0);
}

TEST(TwoPiRemainder, NextToMultiplesOfTwoPi) {
  // q 2 pi rounded, and four ulps either side, for quotients across the fast
  // range, at its limit and beyond it.
  BitCheck check;
  std::mt19937_64 gen(7);
  auto around = [&](double q) {
    double x = q * reduction_two_pi;
    for (int s = 0; s < 4; ++s) x = std::nextafter(x, 0.0);
    for (int s = 0; s < 9; ++s, x = std::nextafter(x, std::numeric_limits<double>::infinity())) {
      check(x);
      check(-x);
    }
  };
  for (double q = 0; q < 200'000; ++q) around(q);
  std::uniform_real_distribution<double> quotient(0.0, 40'000'000.0);
  for (int i = 0; i < 300'000; ++i) around(std::floor(quotient(gen)));
  for (double q = 33'554'400; q < 33'554'470; ++q) around(q);  // 2^25 either side
  EXPECT_GT(check.checked, 8'000'000);
  EXPECT_EQ(check.differing, 0);
}

TEST(TwoPiRemainder, SpecialValues) {
  BitCheck check;
  const double inf = std::numeric_limits<double>::infinity();
  for (double x : {0.0, -0.0, inf, -inf, std::numeric_limits<double>::quiet_NaN(),
                   std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min(),
                   std::numeric_limits<double>::min(), std::numeric_limits<double>::max(),
                   -std::numeric_limits<double>::max(), reduction_two_pi, -reduction_two_pi,
                   std::nextafter(reduction_two_pi, 0.0), 1e300, -1e-300, 33554432.0 * reduction_two_pi}) {
    check(x);
  }
  EXPECT_EQ(check.differing, 0);
  EXPECT_TRUE(std::signbit(two_pi_remainder(-reduction_two_pi)));
}

}  // namespace

namespace {

// The fit's angles in AVX2 lanes against the scalar loop, bit for bit (NaN
// as NaN with the same bits, since both take std::fmod there): scan times
// and frequencies, quotients on both sides of the fast path's limit,
// products next to multiples of 2 pi, special values, every length.
TEST(TwoPiRemainder, AngleLanesAreTheScalarLoop) {
  if (!spectral::angle_lanes_available()) GTEST_SKIP() << "no AVX2 on this processor";
  std::mt19937_64 gen(77);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double specials[] = {0.0, -0.0, std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::denorm_min(), 1e300, -1e300};
  constexpr int block = 4099;
  std::vector<double> t(block), lanes(block);
  std::int64_t checked = 0, differing = 0;
  for (int round = 0; round < 3000; ++round) {
    const int n = round % 7 == 0 ? round % 13 : block;
    double f;
    switch (round % 4) {
      case 0: f = unit(gen) * 5e-4; break;                                   // scan frequencies
      case 1: f = std::exp2(-40.0 + 60.0 * unit(gen)); break;                // any magnitude
      case 2: f = (unit(gen) < 0.5 ? -1 : 1) * 1e-3; break;                  // negative too
      default: f = 1.0 / reduction_two_pi * std::exp2(std::floor(26 * unit(gen)));  // near the limit
    }
    for (int i = 0; i < n; ++i) {
      const double r = unit(gen);
      if (round % 4 == 3) {
        // Products next to multiples of 2 pi, on both sides of 2^25 turns.
        const double turns = std::floor(std::exp2(20.0 + 6.0 * r)) / (f * reduction_two_pi);
        t[i] = std::nextafter(turns, (i % 2) ? 1e300 : -1e300);
      } else if (i % 97 == 5) {
        t[i] = specials[(i / 97) % 8];
      } else {
        t[i] = (r - 0.3) * 5.1e6 + 2451545.0 * (round % 3);
      }
    }
    spectral::reduce_angles_avx2(t.data(), f, lanes.data(), n);
    for (int i = 0; i < n; ++i) {
      ++checked;
      const double want = two_pi_remainder((reduction_two_pi * t[i]) * f);
      if (std::bit_cast<std::uint64_t>(want) != std::bit_cast<std::uint64_t>(lanes[i]) && differing++ < 3)
        ADD_FAILURE() << std::hexfloat << "t=" << t[i] << " f=" << f << " scalar=" << want << " lanes=" << lanes[i];
    }
  }
  EXPECT_EQ(differing, 0) << checked << " angles";
  EXPECT_GT(checked, 10'000'000);
}

}  // namespace
