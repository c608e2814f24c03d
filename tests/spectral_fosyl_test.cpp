// fosyl against facts that do not depend on its own arithmetic: exact
// recovery of a model series, the variance identity, invariance under whole
// periods, the sign-keeping angle reduction, and the singular f = 0; and the
// fit with vector sines and cosines against the one with the library's sincos.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <vector>

#include "spectral/fosyl.hpp"

namespace {

using spectral::FitResult;
using spectral::FitScratch;
using spectral::FitSeries;
using spectral::fosyl;

// A series on times t0 + i*dt with positive weights normalised to sum 1.
struct WeightedSeries {
  FitSeries series;
  std::vector<double> x;

  WeightedSeries(int n, double t0, double dt, unsigned seed) {
    series.size_for(static_cast<std::size_t>(n));
    series.count = n;
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(0.2, 1.8);
    double sum = 0;
    for (int i = 0; i < n; ++i) {
      series.time[i] = t0 + i * dt;
      series.weight[i] = u(gen);
      sum += series.weight[i];
    }
    for (int i = 0; i < n; ++i) series.weight[i] /= sum;
    x.assign(static_cast<std::size_t>(n), 0.0);
  }

  template <class F>
  void fill(F value) {
    double vm = 0;
    for (int i = 0; i < series.count; ++i) {
      x[i] = value(series.time[i]);
      series.weighted_value[i] = series.weight[i] * x[i];
      vm += series.weighted_value[i];
    }
    series.weighted_mean = vm;
  }

  double weighted_variance() const {
    double v = 0;
    for (int i = 0; i < series.count; ++i) {
      const double d = x[i] - series.weighted_mean;
      v += series.weight[i] * d * d;
    }
    return v;
  }
};

struct ModelCase {
  double a0, a1, a2;  // constant, cosine and sine coefficients
  double f0;          // cycles per time unit
  double t0, dt;      // sampling
  int n;
};

void PrintTo(const ModelCase& c, std::ostream* os) { *os << "f=" << c.f0 << ", " << c.n << " points"; }

class FosylModel : public ::testing::TestWithParam<ModelCase> {};

TEST_P(FosylModel, RecoversCoefficientsAndVariance) {
  const ModelCase& c = GetParam();
  WeightedSeries s(c.n, c.t0, c.dt, 7);
  const double w = 2 * M_PI * c.f0;
  s.fill([&](double t) { return c.a0 + c.a1 * std::cos(w * t) + c.a2 * std::sin(w * t); });
  FitScratch scratch(static_cast<std::size_t>(c.n));
  const FitResult r = fosyl(s.series, c.f0, scratch);
  const double scale = std::fabs(c.a0) + std::fabs(c.a1) + std::fabs(c.a2);
  EXPECT_NEAR(r.A, c.a0, 1e-9 * scale);
  EXPECT_NEAR(r.B, c.a1, 1e-9 * scale);
  EXPECT_NEAR(r.C, c.a2, 1e-9 * scale);
  const double vm = s.series.weighted_mean;
  EXPECT_NEAR(r.Q - vm * vm, s.weighted_variance(), 1e-9 * scale * scale);
}

INSTANTIATE_TEST_SUITE_P(Series, FosylModel,
                         ::testing::Values(ModelCase{0.05, 0.02, -0.01, 2.0e-5, 0.0, 1000.0, 200},
                                           ModelCase{-3.0, 1.5, 0.75, 0.013, 10.0, 1.0, 64},
                                           ModelCase{0.0, 0.0, 2.0, 3.3e-4, -5.0e5, 500.0, 1000},
                                           ModelCase{12.0, -4.0, 0.0, 0.7, -3.0, 0.1, 37},
                                           ModelCase{0.1, 1e-3, 1e-3, 1.0e-6, 1.0e6, 2000.0, 400}));

TEST(Fosyl, ConstantSeriesHasNoSinusoid) {
  for (double f : {1.0e-4, 3.7e-3, 0.049}) {
    WeightedSeries s(150, 0.0, 10.0, 3);
    s.fill([](double) { return 0.37; });
    FitScratch scratch(150);
    const FitResult r = fosyl(s.series, f, scratch);
    EXPECT_NEAR(r.A, 0.37, 1e-12) << f;
    EXPECT_NEAR(r.B, 0.0, 1e-12) << f;
    EXPECT_NEAR(r.C, 0.0, 1e-12) << f;
    EXPECT_NEAR(r.Q, 0.37 * 0.37, 1e-12) << f;
  }
}

TEST(Fosyl, WholePeriodShiftChangesNothing) {
  const double f = 1.0 / 256.0;  // period 256, exact in binary
  WeightedSeries a(120, 0.0, 16.0, 11), b(120, 0.0, 16.0, 11);
  for (int i = 0; i < 120; ++i) b.series.time[i] = a.series.time[i] + 3 * 256.0;
  auto x = [](double t) { return 0.2 + 0.1 * std::sin(0.01 * t) + 0.05 * std::cos(0.003 * t); };
  a.fill(x);
  for (int i = 0; i < 120; ++i) {  // b carries a's values at the shifted times
    b.x[i] = a.x[i];
    b.series.weighted_value[i] = a.series.weighted_value[i];
  }
  b.series.weighted_mean = a.series.weighted_mean;
  FitScratch sa(120), sb(120);
  const FitResult ra = fosyl(a.series, f, sa);
  const FitResult rb = fosyl(b.series, f, sb);
  EXPECT_NEAR(ra.A, rb.A, 1e-12);
  EXPECT_NEAR(ra.B, rb.B, 1e-12);
  EXPECT_NEAR(ra.C, rb.C, 1e-12);
  EXPECT_NEAR(ra.Q, rb.Q, 1e-12);
}

// The angle is reduced by a remainder that keeps the sign of the product, so
// mirrored times give the same cosines and exactly opposite sines.
TEST(Fosyl, NegativeTimesKeepTheirSign) {
  WeightedSeries pos(50, 3.0, 7.25, 5), neg(50, 3.0, 7.25, 5);
  for (int i = 0; i < 50; ++i) neg.series.time[i] = -pos.series.time[i];
  pos.fill([](double t) { return std::cos(t); });
  neg.fill([](double t) { return std::cos(t); });
  FitScratch sp(50), sn(50);
  fosyl(pos.series, 0.0123, sp);
  fosyl(neg.series, 0.0123, sn);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(sp.cos_theta[i], sn.cos_theta[i]) << i;
    EXPECT_EQ(sp.sin_theta[i], -sn.sin_theta[i]) << i;
  }
}

TEST(Fosyl, ZeroFrequencyIsSingular) {
  WeightedSeries s(80, 0.0, 1.0, 2);
  s.fill([](double t) { return 1.0 + 0.5 * std::sin(0.3 * t); });
  FitScratch scratch(80);
  const FitResult r = fosyl(s.series, 0.0, scratch);
  EXPECT_FALSE(std::isfinite(r.A));
  EXPECT_FALSE(std::isfinite(r.B));
  EXPECT_FALSE(std::isfinite(r.C));
}

// fosyl takes cosine and sine from one sincos call (the library's pair, in
// lanes or not), which gives the bits of separate sin and cos calls on
// these arguments; at a few in the cofunction range (+-0x1.ad1fb54442d18p+0
// among them) the pair's sine is an ulp from sin's, and the fit has always
// taken the pair's.
TEST(Fosyl, SincosMatchesSeparateCalls) {
  double (*volatile sin_fn)(double) = ::sin;
  double (*volatile cos_fn)(double) = ::cos;
  std::mt19937_64 gen(42);
  std::uniform_real_distribution<double> wide(-6.283185307179586, 6.283185307179586);
  std::uniform_real_distribution<double> tiny(-1e-6, 1e-6);
  for (int i = 0; i < 1000000; ++i) {
    const double x = (i % 10 == 0) ? tiny(gen) : wide(gen);
    double s, c;
    ::sincos(x, &s, &c);
    ASSERT_EQ(s, sin_fn(x)) << x;
    ASSERT_EQ(c, cos_fn(x)) << x;
  }
}

}  // namespace

namespace {

std::uint64_t bits_of(double v) { return std::bit_cast<std::uint64_t>(v); }

// The fit with the sines and cosines from the vector lanes against the fit
// with the library's sincos one angle after another: the same four results,
// bit for bit, at every length (whole blocks of four and the rest), over
// frequencies up to the Nyquist frequency and past it, on times near zero,
// far from it, negative, and not finite.
TEST(Fosyl, LanesGiveTheScalarFitBitForBit) {
  std::mt19937_64 gen(2026);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  FitScratch scratch(2000);
  long compared = 0;
  for (int c = 0; c < 240; ++c) {
    const int n = 1 + (c * 53) % 1500;
    const double t0 = std::vector<double>{0.0, 2451545.0, -3.0e6, 1e12}[c % 4];
    const double dt = std::vector<double>{1000.0, 123.4, -7.0}[c % 3];
    WeightedSeries w(n, t0, dt, static_cast<unsigned>(c));
    if (c % 17 == 5) w.series.time[static_cast<std::size_t>(n / 2)] = c % 2 ? NAN : INFINITY;
    w.fill([&](double t) { return 0.01 * c + 0.03 * std::sin(0.001 * t) + 1e-3 * unit(gen); });
    for (int q = 0; q < 8; ++q) {
      const double f = (q < 7 ? q / 6.0 : 1.7) * 0.5 / std::fabs(dt) * (1 + 1e-3 * unit(gen));
      FitSeries& s = w.series;
      s.scalar_angles = true;
      const FitResult plain = fosyl(s, f, scratch);
      s.scalar_angles = false;
      const FitResult lanes = fosyl(s, f, scratch);
      ASSERT_EQ(bits_of(plain.A), bits_of(lanes.A)) << "case " << c << " f " << f;
      ASSERT_EQ(bits_of(plain.B), bits_of(lanes.B)) << "case " << c << " f " << f;
      ASSERT_EQ(bits_of(plain.C), bits_of(lanes.C)) << "case " << c << " f " << f;
      ASSERT_EQ(bits_of(plain.Q), bits_of(lanes.Q)) << "case " << c << " f " << f;
      ++compared;
    }
  }
  EXPECT_EQ(compared, 240 * 8);
}

// Four fits to a pass (fosyl_many) against one fosyl after another with
// the library's sincos: the same results, bit for bit, for every count of
// frequencies (groups of four and the rest), frequencies past the fast
// remainder's range (fmod there), a NaN frequency, and series with a time
// that is not finite.
TEST(Fosyl, FourFitsToAPassGiveEachFitBitForBit) {
  std::mt19937_64 gen(2027);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  FitScratch scratch(1600);
  long compared = 0;
  for (int c = 0; c < 120; ++c) {
    const int n = 1 + (c * 37) % 1500;
    const double t0 = std::vector<double>{0.0, 2451545.0, -3.0e6, 1e12}[c % 4];
    const double dt = std::vector<double>{1000.0, 123.4, -7.0}[c % 3];
    WeightedSeries w(n, t0, dt, static_cast<unsigned>(c + 500));
    if (c % 13 == 4) w.series.time[static_cast<std::size_t>(n / 3)] = c % 2 ? NAN : -INFINITY;
    w.fill([&](double t) { return 0.02 * c - 0.05 * std::cos(0.002 * t) + 1e-3 * unit(gen); });
    std::vector<double> f(static_cast<std::size_t>(c % 11));
    for (std::size_t q = 0; q < f.size(); ++q)
      f[q] = (q % 5 == 4 ? 3e7 : unit(gen)) * 0.5 / std::fabs(dt);
    if (c % 9 == 2 && !f.empty()) f[f.size() / 2] = NAN;
    FitSeries& s = w.series;
    std::vector<FitResult> many(f.size());
    spectral::fosyl_many(s, f, many, scratch);
    s.scalar_angles = true;
    for (std::size_t q = 0; q < f.size(); ++q) {
      const FitResult one = fosyl(s, f[q], scratch);
      ASSERT_EQ(bits_of(one.A), bits_of(many[q].A)) << "case " << c << " fit " << q;
      ASSERT_EQ(bits_of(one.B), bits_of(many[q].B)) << "case " << c << " fit " << q;
      ASSERT_EQ(bits_of(one.C), bits_of(many[q].C)) << "case " << c << " fit " << q;
      ASSERT_EQ(bits_of(one.Q), bits_of(many[q].Q)) << "case " << c << " fit " << q;
      ++compared;
    }
    s.scalar_angles = false;
  }
  EXPECT_GT(compared, 500);
}

}  // namespace
