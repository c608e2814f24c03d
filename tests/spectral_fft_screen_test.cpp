// The FFT screen's bounds against the direct scan at every grid point:
// |direct CCE - estimate| must stay within half the bound (the bound carries
// a factor 2 of safety), on series of every kind the screen accepts. Also
// FFTW's accuracy against a long double DFT, for the constant the bounds
// assume, on lengths with large prime factors.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <complex>
#include <ostream>
#include <random>
#include <vector>

#include "spectral/fft_plans.hpp"
#include "fft_screen.hpp"
#include "series_window.hpp"
#include "spectral/fosyl.hpp"
#include "spectral/line_scan.hpp"

namespace {

using namespace spectral;

constexpr double two_pi = 6.283185307179586;

struct BoundCase {
  const char* name;
  int n;
  double t0, dt;
  double mean, noise, red;  // constant, white and random-walk noise amplitudes
  double jitter;            // epoch irregularity, in steps
  bool decimal;             // times written with one decimal and read back
  bool every_epoch = false;  // the first two epochs jittered too (uniformly, +-jitter)
};

void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.name; }

class ScreenBounds : public ::testing::TestWithParam<BoundCase> {};

TEST_P(ScreenBounds, HoldAtEveryGridPoint) {
  const BoundCase& c = GetParam();
  FitSeries s;
  s.size_for(static_cast<std::size_t>(c.n));
  s.count = c.n;
  std::mt19937 gen(11);
  std::normal_distribution<double> g(0.0, 1.0);
  for (int j = 0; j < c.n; ++j) {
    double t = c.t0 + j * c.dt +
               (c.every_epoch ? c.jitter * c.dt * (2 * std::uniform_real_distribution<double>(0.0, 1.0)(gen) - 1)
                : j > 1       ? c.jitter * c.dt * g(gen)
                              : 0.0);
    if (c.decimal) {
      char buf[64];
      const auto end = std::to_chars(buf, buf + sizeof buf, t, std::chars_format::fixed, 1).ptr;
      std::from_chars(buf, end, t);
    }
    s.time[static_cast<std::size_t>(j)] = t;
  }
  const double span = s.time[c.n - 1] - s.time[0];
  const double nyquist = 0.5 / (s.time[1] - s.time[0]);
  const double step = nyquist / (c.n - 1);
  std::vector<double> x(static_cast<std::size_t>(c.n));
  double walk = 0;
  for (int j = 0; j < c.n; ++j) {
    const double t = s.time[static_cast<std::size_t>(j)] - c.t0;
    walk += c.red * g(gen);
    x[static_cast<std::size_t>(j)] =
        c.mean + c.noise * g(gen) + walk + 0.03 * std::sin(two_pi * 37.3 * step * t) +
        0.01 * std::sin(two_pi * 0.41 * nyquist * t + 1) + 0.002 * std::cos(two_pi * (c.n - 3.4) * step * t);
  }
  const SeriesMoments m = apply_window(s, x.data(), s.time[0] + 0.5 * span, span);
  const ScanGrid grid{c.n, step, 2 / span / 100, m.vm, m.S2 - m.vm * m.vm};
  ScreenWorkspace work;
  ScreenWorkspace::Buffers& buf = work.buffers();
  ASSERT_TRUE(screen_grid(s, grid, buf));
  FitScratch scratch(static_cast<std::size_t>(c.n));
  double worst = 0, widest = 0;
  int finite = 0;
  for (int k = 0; k < c.n; ++k) {
    if (grid_point_skipped(grid, k)) continue;
    const double direct = fit_cce(fosyl(s, grid_frequency(grid, k), scratch), grid);
    const double b = buf.bound[static_cast<std::size_t>(k)];
    if (!std::isfinite(b)) continue;
    ++finite;
    const double off = std::fabs(direct - buf.estimate[static_cast<std::size_t>(k)]);
    EXPECT_LE(off, 0.5 * b) << "k=" << k << " direct=" << direct
                            << " estimate=" << buf.estimate[static_cast<std::size_t>(k)];
    worst = std::max(worst, off / b);
    widest = std::max(widest, b);
  }
  EXPECT_GE(finite, c.n - 4);
  RecordProperty("worst_ratio", std::to_string(worst));
  std::printf("  %-26s worst |direct - estimate| / bound = %.3g, widest bound %.3g%s\n", c.name, worst, widest,
              buf.weights.chirp ? " (chirp transform)" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Series, ScreenBounds,
    ::testing::Values(BoundCase{"asteroid_1000", 1000, 0.0, 1000.0, 0.02, 1e-4, 0, 0, false},
                      BoundCase{"decimal_times_5100", 5100, 2451545.0, 123.4, 0.01, 1e-4, 0, 0, true},
                      BoundCase{"negative_start", 700, -3.0e6, 250.5, 0.0, 1e-3, 0, 0, true},
                      BoundCase{"decreasing_times", 800, 1.0e6, -500.0, 0.05, 1e-4, 0, 0, false},
                      BoundCase{"large_mean", 900, 0.0, 100.0, 30.0, 1e-3, 0, 0, false},
                      BoundCase{"red_noise", 1500, 0.0, 10.0, 0.0, 0.0, 3e-3, 0, false},
                      BoundCase{"small_irregularities", 1200, 0.0, 1000.0, 0.01, 1e-4, 0, 1e-9, false},
                      // Irregular enough for Taylor terms (phase deviations
                      // of about 1e-5, 1e-3 and 0.2 rad).
                      BoundCase{"irregular_tiny", 1000, 0.0, 1000.0, 0.01, 1e-4, 0, 1e-6, false},
                      BoundCase{"irregular_small", 1000, 5.0e4, 1000.0, 0.01, 1e-4, 0, 1e-4, false},
                      BoundCase{"irregular_large", 800, 0.0, 1000.0, 0.01, 1e-4, 0, 2e-2, true},
                      BoundCase{"few_points", 12, 0.0, 1.0, 0.3, 1e-2, 0, 0, false},
                      // Every epoch jittered (the fitted step off every DFT
                      // length: the chirp transform, or a nearby length).
                      BoundCase{"jitter_every_5100", 5100, 0.0, 1000.0, 0.02, 1e-4, 0, 5e-3, false, true},
                      BoundCase{"jitter_every_decimal", 2000, 2451545.0, 123.4, 0.01, 1e-4, 0, 5e-3, true, true},
                      BoundCase{"jitter_every_large", 900, -1.0e5, 250.0, 0.01, 1e-3, 0, 3e-2, false, true},
                      BoundCase{"jitter_every_short", 60, 0.0, 10.0, 0.1, 1e-2, 0, 5e-3, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FftAccuracy, WithinTheAssumedConstant) {
  // max_k |FFT_k - DFT_k| / (u log2(L) ||x||_2), against a long double DFT.
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> v(-1.0, 1.0);
  double worst = 0;
  for (int L : {6, 64, 198, 1000, 1998, 2 * 1021, 2 * 2039, 10198}) {
    double* in = fft_real_array(static_cast<std::size_t>(L));
    fftw_complex* out = fft_complex_array(static_cast<std::size_t>(L / 2 + 1));
    double norm = 0;
    for (int j = 0; j < L; ++j) {
      in[j] = j < L / 2 + 1 ? v(gen) : 0.0;
      norm += in[j] * in[j];
    }
    fftw_execute_dft_r2c(real_forward_plan(L), in, out);
    const long double pi_l = 3.141592653589793238462643383279502884L;
    for (int k = 0; k <= L / 2; k += (L > 2000 ? 41 : 3)) {
      long double re = 0, im = 0;
      for (int j = 0; j < L; ++j) {
        const long double a = -2 * pi_l * static_cast<long double>((static_cast<long long>(k) * j) % L) / L;
        re += in[j] * std::cos(a);
        im += in[j] * std::sin(a);
      }
      const double err = std::hypot(static_cast<double>(out[k][0] - re), static_cast<double>(out[k][1] - im));
      worst = std::max(worst, err / (0x1p-53 * std::log2(static_cast<double>(L)) * std::sqrt(norm)));
    }
    fftw_free(in);
    fftw_free(out);
  }
  std::printf("  worst FFT error %.3g u log2(L) ||x||_2 (the bounds assume 16)\n", worst);
  EXPECT_LT(worst, 4.0);
}

// The window's weights kept from the object before: over series of other
// lengths, spans and epochs in turn, and back, the same weights, weighted
// values and moments, bit for bit, as the window formed afresh.
TEST(WindowCache, KeptWeightsAreTheWindowsOwn) {
  struct Turn {
    int n;
    double dt;
    double mid_shift;  // t_mid moved off the centre, in steps
  };
  const Turn turns[] = {{300, 1000.0, 0}, {300, 1000.0, 0}, {200, 1000.0, 0}, {300, 1000.0, 0.5},
                        {300, 999.5, 0},  {300, 1000.0, 0}, {5, 1.0, 0},      {300, 1000.0, 0}};
  std::mt19937_64 gen(7);
  std::normal_distribution<double> g(0.0, 1.0);
  WindowCache cache;
  FitSeries kept, fresh;
  kept.size_for(300);
  fresh.size_for(300);
  for (const Turn& turn : turns) {
    for (int j = 0; j < turn.n; ++j) kept.time[j] = fresh.time[j] = 2451545.0 + turn.dt * j;
    kept.count = fresh.count = turn.n;
    std::vector<double> x(static_cast<std::size_t>(turn.n));
    for (double& v : x) v = 0.1 + 0.01 * g(gen);
    const double span = fresh.time[turn.n - 1] - fresh.time[0];
    const double mid = fresh.time[0] + 0.5 * span + turn.mid_shift * turn.dt;
    const SeriesMoments a = apply_window(kept, x.data(), mid, span, cache);
    const SeriesMoments b = apply_window(fresh, x.data(), mid, span);
    ASSERT_EQ(a.vm, b.vm);
    ASSERT_EQ(a.S2, b.S2);
    ASSERT_EQ(kept.weighted_mean, fresh.weighted_mean);
    for (int j = 0; j < turn.n; ++j) {
      ASSERT_EQ(kept.weight[j], fresh.weight[j]) << turn.n << " " << j;
      ASSERT_EQ(kept.weighted_value[j], fresh.weighted_value[j]) << turn.n << " " << j;
    }
  }
}

}  // namespace
