// The Kepler lanes against the scalar loop, bit for bit: the substitution
// against solve_kepler over the eccentricities the programs use, and whole
// rings against the ring sampled one sample at a time. (Their sine is the
// shared library lanes' sine, held to the C library in
// lanes_library_sincos_test.) Skipped where the processor has no AVX2 and
// FMA.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "kepler_lanes.hpp"
#include "lanes_support.hpp"
#include "secular/kepler_paths.hpp"
#include "secular/orbit_sampling.hpp"
#include "secular/secular_constants.hpp"

using namespace secular;

namespace {

using lanes_support::bits;

// With the C library the shared lanes reproduce, the programs take them.
TEST(SecularKeplerLanes, TakenWhereTheProcessorHasThem) {
  REQUIRE_LANES();
  EXPECT_TRUE(kepler_lanes_available());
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
