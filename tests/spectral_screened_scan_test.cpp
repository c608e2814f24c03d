// The FFT-screened scan against the direct scan: the same lines, bit for bit
// (and so the same files), on generated histories, among them the hard ones:
// constant and nearly constant series, a large mean with a tiny variance,
// peaks just above and below the two thresholds, lines closer than a grid
// step, on a grid frequency, next to the Nyquist frequency and the low cut,
// red noise, decimal and slightly irregular times, decreasing times, gaps
// and drop-outs, every length from 1 to 300 and a few of 5100. Counts of the
// exact fits and of the objects that fell back show that the screen works
// where it should and gives way where it must.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "spectral/analyse_object.hpp"

namespace {

using spectral::AnalysisWorkspace;
using spectral::GridMethod;
using spectral::ObjectReport;
using spectral::SeriesHistory;

constexpr double two_pi = 6.283185307179586;

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// A history with the given epoch times; object o (numbered 1..) has a record
// at epoch j when present(o, j), with value series(o, j, t).
struct Plan {
  int objects;
  std::vector<double> times;
  std::function<double(int, int, double)> series;
  std::function<bool(int, int)> present = [](int, int) { return true; };
};

SeriesHistory build(const Plan& p) {
  SeriesHistory h;
  std::vector<std::int32_t> numbers;
  for (int o = 1; o <= p.objects; ++o) numbers.push_back(o);
  h.set_objects(numbers);
  for (std::size_t j = 0; j < p.times.size(); ++j) {
    h.add_epoch(p.times[j]);
    for (int o = 1; o <= p.objects; ++o) {
      if (p.present(o, static_cast<int>(j))) h.store(o, p.series(o, static_cast<int>(j), p.times[j]));
    }
  }
  return h;
}

std::vector<double> equal_times(int n, double t0, double dt) {
  std::vector<double> t(static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j) t[static_cast<std::size_t>(j)] = t0 + j * dt;
  return t;
}

// Times written as decimals with `digits` after the point and read back.
std::vector<double> decimal_times(int n, double t0, double dt, int digits) {
  std::vector<double> t(static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j) {
    char buf[64];
    const auto end = std::to_chars(buf, buf + sizeof buf, t0 + j * dt, std::chars_format::fixed, digits).ptr;
    std::from_chars(buf, end, t[static_cast<std::size_t>(j)]);
  }
  return t;
}

struct Tally {
  int objects = 0, screened = 0, grid_fits = 0, points = 0, lines = 0;
};

// Analyses every row both ways and expects the same report, bit for bit.
Tally expect_same_lines(const SeriesHistory& h, const std::string& name, std::int32_t min_screened = 4) {
  AnalysisWorkspace direct(h), screened(h);
  direct.scan.method = GridMethod::direct;
  screened.scan.min_screened_length = min_screened;
  Tally tally;
  for (std::int32_t row = 0; row < static_cast<std::int32_t>(h.object_of_row.size()); ++row) {
    const ObjectReport a = spectral::analyse_object(h, row, direct);
    const ObjectReport& b = spectral::analyse_object(h, row, screened);
    ++tally.objects;
    tally.screened += b.fits.screened ? 1 : 0;
    tally.grid_fits += b.fits.grid_fits;
    tally.points += b.length;
    tally.lines += static_cast<int>(b.lines.size());
    EXPECT_FALSE(a.fits.screened);
    EXPECT_EQ(a.lines.size(), b.lines.size()) << name << " row " << row;
    if (a.lines.size() != b.lines.size()) continue;
    for (std::size_t i = 0; i < a.lines.size(); ++i) {
      EXPECT_EQ(bits(a.lines[i].frequency), bits(b.lines[i].frequency))
          << name << " row " << row << " line " << i;
      EXPECT_EQ(bits(a.lines[i].cce), bits(b.lines[i].cce)) << name << " row " << row << " line " << i;
      EXPECT_EQ(bits(a.lines[i].constant), bits(b.lines[i].constant))
          << name << " row " << row << " line " << i;
      EXPECT_EQ(bits(a.lines[i].amplitude), bits(b.lines[i].amplitude))
          << name << " row " << row << " line " << i;
    }
    EXPECT_EQ(a.fits.refined_fits, b.fits.refined_fits) << name << " row " << row;
  }
  return tally;
}

double line(double t, double f, double amp, double phase) { return amp * std::sin(two_pi * f * t + phase); }

// A few lines plus small noise, as an asteroid's eccentricity vector.
struct Asteroid {
  double mean, noise;
  std::vector<std::array<double, 3>> lines;  // frequency, amplitude, phase
  unsigned seed;
  std::vector<double> noise_values = {};
  double operator()(int, int j, double t) {
    if (noise_values.empty()) {
      std::mt19937 gen(seed);
      std::normal_distribution<double> g(0.0, 1.0);
      noise_values.resize(6000);
      for (double& v : noise_values) v = g(gen);
    }
    double x = mean + noise * noise_values[static_cast<std::size_t>(j) % noise_values.size()];
    for (const auto& l : lines) x += line(t, l[0], l[1], l[2]);
    return x;
  }
};

TEST(ScreenedScan, AsteroidLikeSeriesScreenWithFewExactFits) {
  // n = 1000, several objects of a few lines each.
  const int n = 1000;
  const double dt = 1000.0, df = 0.5 / dt / (n - 1);
  std::vector<Asteroid> objects;
  for (unsigned o = 0; o < 6; ++o) {
    objects.push_back({0.02 * o - 0.03,
                       1e-4 * (o + 1),
                       {{(37.3 + 11 * o) * df, 0.03, 0.1 * o},
                        {(401.7 - 13 * o) * df, 0.01, 1.0},
                        {(802.2 + o) * df, 0.004, 2.0}},
                       100 + o});
  }
  const SeriesHistory h = build({6, equal_times(n, 0.0, dt), [&](int o, int j, double t) {
                                   return objects[static_cast<std::size_t>(o - 1)](o, j, t);
                                 }});
  const Tally tally = expect_same_lines(h, "asteroid n=1000", 200);
  EXPECT_EQ(tally.screened, 6);
  EXPECT_GE(tally.lines, 18);
  // Three points per possible peak test, a handful of tests per object.
  EXPECT_LT(tally.grid_fits, 6 * 40) << tally.grid_fits;
}

TEST(ScreenedScan, DirectScanWhereTheScreenCannotHelp) {
  // Too short by the length asked for; epochs far from equally spaced (40 %
  // of the step, 1.3 rad at the Nyquist frequency).
  const int n = 600;
  std::vector<double> uneven = equal_times(n, 0.0, 500.0);
  for (std::size_t j = 1; j < uneven.size(); ++j) uneven[j] += 200.0 * std::sin(0.37 * static_cast<double>(j));
  const auto series = [](int, int, double t) { return 0.1 + line(t, 3.1e-5, 0.05, 0.2); };
  const SeriesHistory irregular = build({1, uneven, series});
  const Tally a = expect_same_lines(irregular, "uneven epochs");
  EXPECT_EQ(a.screened, 0);
  EXPECT_EQ(a.grid_fits, n - 1);  // every point but f = 0, directly

  const SeriesHistory short_one = build({1, equal_times(150, 0.0, 500.0), series});
  const Tally b = expect_same_lines(short_one, "short series", 200);
  EXPECT_EQ(b.screened, 0);
}

// Histories of many small and medium objects, each kind of series the issue
// of exactness can hide in, compared object by object.
struct HardCase {
  const char* name;
  int objects, epochs;
  std::function<std::vector<double>(int)> times;  // epoch times for n epochs
  std::function<double(int, int, double)> series;
  std::function<bool(int, int)> present = [](int, int) { return true; };
};

void PrintTo(const HardCase& c, std::ostream* os) { *os << c.name; }

// Deterministic noise per object and epoch.
double noise(int o, int j) {
  std::uint64_t x = static_cast<std::uint64_t>(o) * 0x9E3779B97F4A7C15ull +
                    static_cast<std::uint64_t>(j) * 0xBF58476D1CE4E5B9ull;
  x ^= x >> 31;
  x *= 0x94D049BB133111EBull;
  x ^= x >> 29;
  return static_cast<double>(x >> 11) * 0x1p-53 - 0.5;
}

// Grid step of an object of n epochs spaced dt.
double step_of(int n, double dt) { return 0.5 / dt / (n - 1); }

// Epochs off a regular grid on every epoch, by up to 8 % of the step and
// with a first step unlike the mean one, and series of every length from
// 4 to 260 at the default settings: the ideal grid fitted to all epochs
// keeps them on the screen (with Taylor terms), with the direct scan's
// lines, bit for bit.
TEST(ScreenedScan, JitteredEpochsAndShortSeriesScreened) {
  const auto series = [](int o, int j, double t) {
    return 0.1 + line(t, 3.1e-5 * (1 + 0.1 * o), 0.05, 0.2 * o) + 1e-3 * noise(o, j);
  };
  struct Jitter {
    const char* name;
    int n;
    double share;  // of the step, on every epoch
    bool sinusoidal;
  };
  for (const Jitter& c : {Jitter{"jitter 0.5 %", 2000, 0.005, false}, Jitter{"jitter 0.5 %, n = 601", 601, 0.005, false},
                          Jitter{"jitter 3 %", 700, 0.03, false}, Jitter{"uneven 8 %", 600, 0.08, true}}) {
    std::vector<double> times = equal_times(c.n, 1.0e5, 500.0);
    for (int j = 0; j < c.n; ++j)
      times[static_cast<std::size_t>(j)] +=
          500.0 * c.share * (c.sinusoidal ? std::sin(0.37 * j) : 2 * noise(99, j));
    const Tally t = expect_same_lines(build({3, times, series}), c.name, spectral::GridScanOptions{}.min_screened_length);
    EXPECT_EQ(t.screened, 3) << c.name;
    EXPECT_LT(t.grid_fits, 3 * c.n / 10) << c.name;
    EXPECT_GT(t.lines, 0) << c.name;
  }
  // Every length, equally spaced and jittered, at the default settings.
  int screened = 0, objects = 0;
  for (int n = 4; n <= 260; n += (n < 40 ? 1 : 7)) {
    for (const double share : {0.0, 0.005}) {
      std::vector<double> times = equal_times(n, 0.0, 100.0);
      for (int j = 0; j < n; ++j) times[static_cast<std::size_t>(j)] += 100.0 * share * 2 * noise(7, j);
      const auto short_series = [n](int o, int j, double t) {
        return 0.1 + line(t, 0.3 / (100.0 * (n - 1)) * (1 + o), 0.05, o) + 1e-3 * noise(o + n, j);
      };
      const Tally t = expect_same_lines(build({2, times, short_series}), "n = " + std::to_string(n),
                                        spectral::GridScanOptions{}.min_screened_length);
      screened += t.screened;
      objects += t.objects;
    }
  }
  EXPECT_GT(screened, objects * 9 / 10);
}

class HardSeries : public ::testing::TestWithParam<HardCase> {};

TEST_P(HardSeries, SameLinesAsTheDirectScan) {
  const HardCase& c = GetParam();
  const SeriesHistory h = build({c.objects, c.times(c.epochs), c.series, c.present});
  const Tally tally = expect_same_lines(h, c.name);
  std::printf("  %-30s %3d objects, %3d screened, %5d exact grid fits of %6d points, %4d lines\n", c.name,
              tally.objects, tally.screened, tally.grid_fits, tally.points, tally.lines);
}

const auto equal = [](double t0, double dt) { return [=](int n) { return equal_times(n, t0, dt); }; };

INSTANTIATE_TEST_SUITE_P(
    Histories, HardSeries,
    ::testing::Values(
        HardCase{"constant_and_nearly_constant", 8, 300, equal(0, 1000),
                 [](int o, int j, double t) {
                   return 0.3 + (o == 1 ? 0.0 : std::pow(10.0, -3.0 - o) * (std::sin(1e-4 * t * o) + noise(o, j)));
                 }},
        HardCase{"large_mean_tiny_variance", 6, 400, equal(0, 500),
                 [](int o, int j, double t) {
                   return 1000.0 * o + std::pow(10.0, -o) * (line(t, 3.3e-5, 1, 0.2) + 0.1 * noise(o, j));
                 }},
        HardCase{"peaks_at_the_thresholds", 40, 500, equal(0, 1000),
                 [](int o, int j, double t) {
                   // Line strengths sweeping CCE through 0.005 and 0.01.
                   const double a = 0.1 * std::sqrt(2 * (0.003 + 0.00025 * o));
                   return 0.05 + 0.1 * noise(o, j) / std::sqrt(1.0 / 12) + line(t, (97.4 + o) * step_of(500, 1000), a, o);
                 }},
        HardCase{"lines_closer_than_a_step", 12, 600, equal(0, 1000),
                 [](int o, int, double t) {
                   const double f = (150 + 10 * o) * step_of(600, 1000);
                   return line(t, f, 0.02, 0) + line(t, f + (0.2 + 0.05 * o) * step_of(600, 1000), 0.015, 1);
                 }},
        HardCase{"lines_on_grid_frequencies", 10, 700, equal(0, 1000),
                 [](int o, int j, double t) {
                   return 0.01 + line(t, (13 * o + 3) * step_of(700, 1000), 0.03, 0.3 * o) + 1e-4 * noise(o, j);
                 }},
        HardCase{"next_to_nyquist", 10, 400, equal(0, 1000),
                 [](int o, int j, double t) {
                   return line(t, (399 - 0.1 * o) * step_of(400, 1000), 0.02, 0.5) + 1e-4 * noise(o, j);
                 }},
        HardCase{"next_to_the_low_cut", 10, 400, equal(0, 1000),
                 [](int o, int j, double t) {
                   return 0.1 + line(t, (0.3 + 0.25 * o) * step_of(400, 1000), 0.05, o) + 1e-4 * noise(o, j);
                 }},
        HardCase{"red_noise", 12, 800, equal(0, 100),
                 [](int o, int j, double) {
                   double walk = 0;
                   for (int i = 0; i <= j; ++i) walk += noise(o, i);
                   return 0.001 * walk;
                 }},
        HardCase{"decimal_times", 6, 900,
                 [](int n) { return decimal_times(n, 2451545.0, 123.4, 1); },
                 [](int o, int j, double t) {
                   return 0.02 + line(t - 2451545.0, (40.3 + 50 * o) * step_of(900, 123.4), 0.03, 1) + 1e-4 * noise(o, j);
                 }},
        HardCase{"small_irregularities", 6, 500,
                 [](int n) {
                   std::vector<double> t = equal_times(n, 1000.0, 250.0);
                   for (int j = 2; j < n; ++j) t[static_cast<std::size_t>(j)] += 250.0 * 1e-9 * noise(99, j);
                   return t;
                 },
                 [](int o, int j, double t) { return line(t, (30.5 + 40 * o) * step_of(500, 250), 0.03, 1) + 1e-3 * noise(o, j); }},
        HardCase{"irregular_times_taylor_terms", 9, 500,
                 [](int n) {
                   // Three objects at each of three irregularities (1e-6,
                   // 1e-4, 1e-2 of a step): drop-outs give them their lengths.
                   std::vector<double> t = equal_times(n, 1000.0, 250.0);
                   for (int j = 2; j < n; ++j) {
                     const double size = j < 300 ? 1e-6 : j < 400 ? 1e-4 : 1e-2;
                     t[static_cast<std::size_t>(j)] += 250.0 * size * noise(98, j);
                   }
                   return t;
                 },
                 [](int o, int j, double t) { return line(t, (30.5 + 20 * o) * step_of(500, 250), 0.03, 1) + 1e-3 * noise(o, j); },
                 [](int o, int j) { return j < (o <= 3 ? 290 : o <= 6 ? 390 : 500); }},
        HardCase{"decreasing_times", 6, 500, equal(5.0e5, -1000),
                 [](int o, int j, double t) { return 0.1 + line(t, (20.2 + 60 * o) * step_of(500, 1000), 0.02, 0) + 1e-3 * noise(o, j); }},
        HardCase{"gaps_and_drop_outs", 12, 700, equal(0, 1000),
                 [](int o, int j, double t) { return 0.05 + line(t, (50.5 + 30 * o) * step_of(700, 1000), 0.02, 0) + 1e-3 * noise(o, j); },
                 [](int o, int j) { return j < 700 - 37 * o && (o % 3 != 0 || j % 11 != 5); }},
        HardCase{"every_length_to_300", 300, 300, equal(0, 1000),
                 [](int o, int j, double t) { return 0.01 * o + line(t, 1.2e-4, 0.02, o) + line(t, 3.3e-4, 0.01, 0) + 1e-3 * noise(o, j); },
                 [](int o, int j) { return j < o; }}),
    [](const auto& info) { return std::string(info.param.name); });

// Full-length series; shorter under the sanitizers, which slow the direct
// scan tenfold.
#if defined(__SANITIZE_ADDRESS__)
constexpr int full_length = 1500;
#else
constexpr int full_length = 5100;
#endif

TEST(ScreenedScan, FullLengthSeries) {
  // Objects of 5100 epochs: asteroid-like, and decimal times below.
  const int n = full_length;
  const SeriesHistory h = build({1, equal_times(n, 0.0, 1000.0), [](int o, int j, double t) {
                                   return 0.02 + line(t, 300.3 * step_of(n, 1000), 0.03, 0) +
                                          line(t, 41.7 * step_of(n, 1000), 0.01, 1) + 2e-4 * noise(o, j);
                                 }});
  const Tally tally = expect_same_lines(h, "n=5100", 200);
  EXPECT_EQ(tally.screened, 1);
  EXPECT_LT(tally.grid_fits, 20) << tally.grid_fits;
  const SeriesHistory d =
      build({1, decimal_times(n, 2451545.0, 123.4, 1), [](int o, int j, double t) {
               return 0.01 + line(t - 2451545.0, 1000.3 * step_of(n, 123.4), 0.02, 0) + 1e-4 * noise(o, j);
             }});
  const Tally decimal = expect_same_lines(d, "n=5100 decimal", 200);
  EXPECT_EQ(decimal.screened, 1);
  EXPECT_LT(decimal.grid_fits, 20) << decimal.grid_fits;
}

}  // namespace
