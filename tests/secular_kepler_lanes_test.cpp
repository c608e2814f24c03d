// The Kepler lanes against the scalar loop and the C library, bit for bit:
// the lanes' sine against std::sin on tens of millions of arguments along
// every branch of the library's algorithm and across its borders, the
// substitution against solve_kepler over the eccentricities the programs
// use, and whole rings against the ring sampled one sample at a time.
// Skipped where the processor or the library does not take the lanes.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kepler_lanes.hpp"
#include "secular/kepler_paths.hpp"
#include "secular/orbit_sampling.hpp"
#include "secular/secular_constants.hpp"

using namespace secular;

namespace {

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

bool processor_has_lanes() {
#if defined(__x86_64__)
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
  return false;
#endif
}

// The kernels are tested wherever the processor has them, whether or not
// the check at first use lets the programs take them, so that a fault in
// the lanes fails here instead of quietly turning them off.
#define REQUIRE_LANES() \
  if (!processor_has_lanes()) GTEST_SKIP() << "no AVX2 and FMA on this processor"

// With the C library these lanes reproduce, the programs take them.
TEST(SecularKeplerLanes, TakenWhereTheProcessorHasThem) {
  REQUIRE_LANES();
  EXPECT_TRUE(kepler_lanes_available());
}

// `count` arguments from `make`, through the lanes and through std::sin in
// blocks; the first few that differ are reported.
void expect_library_sine(const std::string& family, long count, const std::function<double(long)>& make) {
  constexpr long block = 1 << 16;
  std::vector<double> x(block), lanes(block);
  long differing = 0;
  for (long first = 0; first < count; first += block) {
    const int n = static_cast<int>(std::min(block, count - first));
    for (int q = 0; q < n; ++q) x[q] = make(first + q);
    kepler_lanes::library_sine_avx2(x.data(), lanes.data(), n);
    for (int q = 0; q < n; ++q) {
      const double library = std::sin(x[q]);
      if (bits(lanes[q]) != bits(library)) {
        if (++differing <= 5)
          ADD_FAILURE() << family << ": sin(" << std::hexfloat << x[q] << ") = " << library << ", lanes "
                        << lanes[q];
      }
    }
  }
  EXPECT_EQ(differing, 0) << family << " (" << count << " arguments)";
}

double step_ulps(double v, long ulps) {
  return std::bit_cast<double>(static_cast<std::uint64_t>(static_cast<std::int64_t>(bits(v)) + ulps));
}

TEST(SecularKeplerLanes, SineIsTheLibrarysOnEveryBranch) {
  REQUIRE_LANES();
  std::mt19937_64 rng(20261222);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // Where the library changes method (the high word of |x|), the table's
  // cells and their midpoints, and the multiples of pi/2 where the
  // reduction cancels: each with 512 ulps on both sides, both signs.
  std::vector<double> borders = {0x1p-26, std::bit_cast<double>(std::uint64_t{0x3feb600000000000}),
                                 std::bit_cast<double>(std::uint64_t{0x400368fd00000000}),
                                 std::bit_cast<double>(std::uint64_t{0x419921fb00000000}), 0.126};
  for (int k = 0; k <= 220; ++k) borders.push_back(k / 256.0);
  const double half_pi = std::atan(1.0) * 2.0;
  for (int k = 1; k <= 4000; ++k) borders.push_back(k * half_pi);
  for (int k = 1; k <= 26; ++k) borders.push_back(std::ldexp(half_pi, k));
  constexpr long around = 512;
  struct Family {
    const char* name;
    long count;
    std::function<double(long)> make;
  };
  const Family families[] = {
      // Where Kepler's substitution takes its sines: M - 1 .. 2pi + 1.
      {"Kepler range", 12'000'000, [&](long) { return -1.0 + unit(rng) * (two_pi + 2.0); }},
      {"magnitudes 2^-30 .. 2^27",
       6'000'000,
       [&](long k) { return (k % 2 ? -1.0 : 1.0) * std::exp2(-30.0 + 57.0 * unit(rng)); }},
      {"bit patterns (NaN, infinities and huge values go to the library)", 2'000'000,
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
      {"zeros and subnormals", 1'000'000,
       [&](long k) {
         const double v = std::bit_cast<double>(rng() >> (12 + k % 40));
         return k % 2 ? -v : v;
       }},
  };
  for (const Family& f : families) expect_library_sine(f.name, f.count, f.make);
}

// Mean anomalies as the rings form them (for several perihelia) and spread
// over a wider range (where none is refused), at every eccentricity the
// level map uses and more.
TEST(SecularKeplerLanes, SubstitutionIsSolveKeplersBitForBit) {
  REQUIRE_LANES();
  std::vector<double> M;
  for (double P : {0.0, 0.3, 1.0, 2.5, -4.0, 100.0})
    for (int ns : {200, 400})
      for (int k = 0; k < ns; ++k) M.push_back(reduce_mean_anomaly(((k + 1.0) / ns) * two_pi - P));
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> wide(-7.0, 7.0);
  for (int k = 0; k < 1000; ++k) M.push_back(wide(rng));
  M.push_back(0.0);
  M.push_back(pi);
  M.push_back(two_pi);
  std::vector<double> eccentricities = {0.0, 1e-300, 1e-9, 0.999, 0.9994, -0.3};
  for (int l = 1; l < 100; ++l) eccentricities.push_back(l * 0.01);
  std::vector<double> E(M.size());
  for (double e : eccentricities) {
    ASSERT_EQ(solve_kepler_in_order(M.data(), static_cast<int>(M.size()), e, E.data(), KeplerPath::lanes),
              static_cast<int>(M.size()));
    int differing = 0;
    for (std::size_t k = 0; k < M.size(); ++k)
      if (bits(E[k]) != bits(solve_kepler(M[k], e)) && ++differing <= 3)
        ADD_FAILURE() << "e = " << e << " M = " << std::hexfloat << M[k];
    EXPECT_EQ(differing, 0) << "e = " << e;
  }
}

// The lanes stop at a sample still moving at the step limit; every sample
// they report settled has solve_kepler's value and needed no more steps.
TEST(SecularKeplerLanes, StepLimitStopsTheLanesAtAMovingSample) {
  REQUIRE_LANES();
  constexpr long limit = 40;
  constexpr int n = 200;
  const double e = 0.9;
  std::vector<double> M(n), E(n);
  std::vector<int> order(n);
  std::vector<unsigned char> settled(n, 0);
  for (int k = 0; k < n; ++k) {
    M[k] = ((k + 1.0) / n) * two_pi;
    E[k] = M[k] + 0.85 * (std::sin(M[k]) >= 0.0 ? 1.0 : -1.0) * e;
    order[k] = k;
  }
  // Steps each sample takes in the written loop.
  auto steps_of = [&](double m) {
    double prev = m + 0.85 * (std::sin(m) >= 0.0 ? 1.0 : -1.0) * e;
    for (long step = 1;; ++step) {
      const double next = m + e * std::sin(prev);
      if (!(std::fabs(next - prev) > 1e-12)) return step;
      prev = next;
    }
  };
  const int moving = kepler_lanes::substitute_avx2(M.data(), order.data(), n, e, limit, E.data(), settled.data());
  ASSERT_GE(moving, 0);
  EXPECT_GT(steps_of(M[moving]), limit);
  EXPECT_FALSE(settled[moving]);
  int settled_count = 0;
  for (int k = 0; k < n; ++k) {
    if (!settled[k]) continue;
    ++settled_count;
    EXPECT_LE(steps_of(M[k]), limit) << k;
    EXPECT_EQ(bits(E[k]), bits(solve_kepler(M[k], e))) << k;
  }
  EXPECT_GT(settled_count, 0);
}

struct Rings {
  std::unique_ptr<OrbitSamples> lanes = std::make_unique<OrbitSamples>();
  std::unique_ptr<OrbitSamples> scalar = std::make_unique<OrbitSamples>();
};

// Whole rings and parts of rings over the elements' range, the two paths
// the same bit for bit.
TEST(SecularKeplerLanes, RingsAreTheOneByOneRings) {
  REQUIRE_LANES();
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Rings r;
  for (int c = 0; c < 300; ++c) {
    const double P = c % 10 == 0 ? 1e6 * unit(rng) : -10.0 + 20.0 * unit(rng);
    const SecularOrbit orbit{0.3 + 40.0 * unit(rng), c % 7 == 0 ? 0.0 : 0.9994 * unit(rng), pi * unit(rng),
                             -10.0 + 20.0 * unit(rng), P};
    const int ns = std::vector<int>{1, 7, 200, 400, 500}[c % 5];
    const int k_begin = c % 3 == 0 ? ns / 3 : 0;
    sample_orbit_part(orbit, 2, ns, k_begin, ns, *r.lanes, KeplerPath::lanes);
    sample_orbit_part(orbit, 2, ns, k_begin, ns, *r.scalar, KeplerPath::scalar);
    for (int k = k_begin; k < ns; ++k) {
      ASSERT_EQ(bits(r.lanes->x[2][k]), bits(r.scalar->x[2][k])) << "orbit " << c << " sample " << k;
      ASSERT_EQ(bits(r.lanes->y[2][k]), bits(r.scalar->y[2][k])) << "orbit " << c << " sample " << k;
      ASSERT_EQ(bits(r.lanes->z[2][k]), bits(r.scalar->z[2][k])) << "orbit " << c << " sample " << k;
    }
  }
}

// Refusals come with the scalar reason on both paths.
TEST(SecularKeplerLanes, RefusalsAreTheScalarOnes) {
  const SecularOrbit refused[] = {{2.0, 0.1, 0.1, 0.2, 1e300}, {2.0, 0.1, 0.1, 0.2, -1e17}};
  Rings r;
  for (const SecularOrbit& o : refused) {
    for (KeplerPath path : {KeplerPath::scalar, KeplerPath::lanes}) {
      try {
        sample_orbit_part(o, 1, 400, 0, 400, *r.lanes, path);
        ADD_FAILURE() << "sampled";
      } catch (const SamplingFault& f) {
        EXPECT_EQ(f.reason, SamplingFault::Reason::anomaly_out_of_reach);
      }
    }
  }
}

}  // namespace
