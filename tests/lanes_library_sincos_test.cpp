// The lanes' sine, cosine and sine-cosine pair against the C library's sin,
// cos and sincos, bit for bit, on tens of millions of arguments along every
// branch of the library's algorithm and across its borders (table cells and
// their midpoints, multiples of pi/2, the cofunction range around pi/2 - k/256),
// where the line search's fits and Kepler's substitution take their angles,
// and on arbitrary bit patterns (NaN, infinities and huge arguments go to the
// library). Skipped where the processor has no AVX2 and FMA.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "lanes/library_sincos.hpp"
#include "lanes_support.hpp"

namespace {

using lanes_support::bits;

TEST(LibrarySincosLanes, TakenWhereTheProcessorHasThem) {
  REQUIRE_LANES();
  EXPECT_TRUE(lanes::library_lanes_available());
}

// The library's sin and cos called apart: the compiler may turn a sin and a
// cos of the same argument into one sincos, which is not always their bits.
double (*const volatile library_sin)(double) = ::sin;
double (*const volatile library_cos)(double) = ::cos;

double step_ulps(double v, long ulps) {
  return std::bit_cast<double>(static_cast<std::uint64_t>(static_cast<std::int64_t>(bits(v)) + ulps));
}

// `count` arguments from `make`, through the three lane functions and the
// library in blocks; the first few that differ are reported.
void expect_library(const std::string& family, long count, const std::function<double(long)>& make) {
  constexpr long block = 1 << 16;
  std::vector<double> x(block), s(block), c(block), ps(block), pc(block);
  long differing = 0;
  for (long first = 0; first < count; first += block) {
    const int n = static_cast<int>(std::min(block, count - first));
    for (int q = 0; q < n; ++q) x[q] = make(first + q);
    lanes::library_sine_avx2(x.data(), s.data(), n);
    lanes::library_cosine_avx2(x.data(), c.data(), n);
    lanes::library_sincos_avx2(x.data(), ps.data(), pc.data(), n);
    for (int q = 0; q < n; ++q) {
      double ls, lc;
      ::sincos(x[q], &ls, &lc);
      const double lsin = library_sin(x[q]), lcos = library_cos(x[q]);
      if (bits(s[q]) != bits(lsin) || bits(c[q]) != bits(lcos) || bits(ps[q]) != bits(ls) ||
          bits(pc[q]) != bits(lc)) {
        if (++differing <= 5)
          ADD_FAILURE() << family << ": x = " << std::hexfloat << x[q] << " sin " << lsin << " lanes " << s[q]
                        << ", cos " << lcos << " lanes " << c[q] << ", sincos " << ls << " " << lc << " lanes "
                        << ps[q] << " " << pc[q];
      }
    }
  }
  EXPECT_EQ(differing, 0) << family << " (" << count << " arguments)";
}

TEST(LibrarySincosLanes, TheLibrarysBitsOnEveryBranch) {
  REQUIRE_LANES();
  std::mt19937_64 rng(20261225);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double half_pi = std::atan(1.0) * 2.0;
  const double two_pi = 6.283185307179586;
  // Where the library changes method (the high word of |x|), the table's
  // cells and their midpoints on both sides of pi/2 (the cofunctions take
  // pi/2 - |x| to the table), and the multiples of pi/2 where the
  // reduction cancels: each with 256 ulps on both sides, both signs.
  std::vector<double> borders = {0x1p-27,
                                 0x1p-26,
                                 std::bit_cast<double>(std::uint64_t{0x3feb600000000000}),
                                 std::bit_cast<double>(std::uint64_t{0x400368fd00000000}),
                                 std::bit_cast<double>(std::uint64_t{0x419921fb00000000}),
                                 0.126,
                                 half_pi - 0.126,
                                 half_pi + 0.126};
  for (int k = 0; k <= 220; ++k) {
    borders.push_back(k / 256.0);
    borders.push_back(half_pi - k / 256.0);
    borders.push_back(half_pi + k / 256.0);
  }
  for (int k = 1; k <= 4000; ++k) borders.push_back(k * half_pi);
  for (int k = 1; k <= 26; ++k) borders.push_back(std::ldexp(half_pi, k));
  constexpr long around = 256;
  struct Family {
    const char* name;
    long count;
    std::function<double(long)> make;
  };
  const Family families[] = {
      // Where the fits take their angles: truncated remainders by 2 pi.
      {"fit angles -2pi .. 2pi", 12'000'000, [&](long) { return (2.0 * unit(rng) - 1.0) * two_pi; }},
      // Where Kepler's substitution takes its sines: M - 1 .. 2pi + 1.
      {"Kepler range", 4'000'000, [&](long) { return -1.0 + unit(rng) * (two_pi + 2.0); }},
      {"cofunction range", 4'000'000, [&](long k) { return (k % 2 ? -1.0 : 1.0) * (0.85 + 1.6 * unit(rng)); }},
      {"magnitudes 2^-30 .. 2^27", 4'000'000,
       [&](long k) { return (k % 2 ? -1.0 : 1.0) * std::exp2(-30.0 + 57.0 * unit(rng)); }},
      {"bit patterns (NaN, infinities and huge values go to the library)", 1'000'000,
       [&](long) { return std::bit_cast<double>(rng()); }},
      {"borders of branches and table cells and multiples of pi/2",
       static_cast<long>(borders.size()) * (4 * around + 2),
       [&](long k) {
         const long per = 4 * around + 2;
         const double v = borders[k / per];
         const long q = k % per;
         const double near = step_ulps(v, q / 2 - around);
         return q % 2 ? -near : near;
       }},
      {"zeros and subnormals", 500'000,
       [&](long k) {
         const double v = std::bit_cast<double>(rng() >> (12 + k % 40));
         return k % 2 ? -v : v;
       }},
  };
  for (const Family& f : families) expect_library(f.name, f.count, f.make);
}

// The array entry points: any length (the padded last block), the output in
// place of the input, and the library where the lanes are not taken.
TEST(LibrarySincosLanes, ArraysOfAnyLengthAndInPlace) {
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> v(-10.0, 10.0);
  for (int n : {0, 1, 3, 4, 5, 17, 1000}) {
    std::vector<double> x(static_cast<std::size_t>(n));
    for (double& a : x) a = v(rng);
    std::vector<double> s(x.size()), c(x), in_place(x);
    lanes::library_sincos(x.data(), s.data(), c.data(), n);
    lanes::library_sine(in_place.data(), in_place.data(), n);
    for (int k = 0; k < n; ++k) {
      double ls, lc;
      ::sincos(x[k], &ls, &lc);
      EXPECT_EQ(bits(s[k]), bits(ls)) << n << " " << k;
      EXPECT_EQ(bits(c[k]), bits(lc)) << n << " " << k;
      EXPECT_EQ(bits(in_place[k]), bits(library_sin(x[k]))) << n << " " << k;
    }
    lanes::library_cosine(x.data(), x.data(), n);
    for (int k = 0; k < n; ++k) EXPECT_EQ(bits(x[k]), bits(c[k])) << n << " " << k;
  }
}

}  // namespace
