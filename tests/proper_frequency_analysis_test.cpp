// properfreq's method on small series with exactly known terms: the phasor
// recurrence against sin and cos, the strongest term and the joint fit on
// uniform grids, grids with gaps and uneven times, close pairs of terms, and
// the series that give no terms.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "proper/frequency_analysis.hpp"

namespace {

using proper::ComplexSignal;
using proper::Term;
using proper::two_pi;

struct Planted {
  double cycles;                   // per time unit
  std::complex<double> amplitude;  // at t = 0
};

// Samples at t = t0 + k dt for k in 0..n-1, except those with k % gap == 3
// (gap > 0); `jitter` moves every time by up to that fraction of dt.
ComplexSignal make_signal(const std::vector<Planted>& terms, int n, double dt, int gap = 0,
                          double jitter = 0) {
  ComplexSignal s;
  for (int k = 0; k < n; ++k) {
    if (gap > 0 && k % gap == 3) continue;
    const double t = 1000.0 + k * dt + (jitter != 0 ? jitter * dt * std::sin(1.7 * k) : 0.0);
    std::complex<double> v{};
    for (const Planted& p : terms) v += p.amplitude * std::polar(1.0, two_pi * p.cycles * t);
    s.t.push_back(t);
    s.value.push_back(v);
    s.index.push_back(k);
  }
  return s;
}

TEST(Phasors, RecurrenceAgreesWithSinAndCos) {
  for (const int gap : {0, 7}) {
    const ComplexSignal s = make_signal({{0.01, 1.0}}, 3000, 1000.0, gap);
    const proper::SignalFrame f = proper::make_frame(s, 0, s.t.size());
    ASSERT_TRUE(f.uniform);
    for (const double omega : {0.0, 1e-6, -3.3e-5, 2.9e-3}) {
      std::vector<std::complex<double>> e(static_cast<std::size_t>(f.n));
      proper::phasors(f, omega, e.data());
      for (std::size_t k = 0; k < e.size(); ++k) {
        // The angle itself is known only to its rounding: about 1e-16 |a|.
        const double a = omega * f.u[k];
        const double tol = 1e-13 + 1e-15 * std::abs(a);
        ASSERT_NEAR(e[k].real(), std::cos(a), tol) << k;
        ASSERT_NEAR(e[k].imag(), std::sin(a), tol) << k;
      }
    }
  }
}

struct MethodCase {
  const char* name;
  std::vector<Planted> terms;  // strongest first
  int n;
  int gap;
  double jitter;
  bool hann_fit;
};

void PrintTo(const MethodCase& c, std::ostream* os) { *os << c.name; }

class ExactTerms : public ::testing::TestWithParam<MethodCase> {};

// Without noise every planted term comes back to rounding: frequencies to
// 1e-9 of a resolution width, amplitudes to 1e-9.
TEST_P(ExactTerms, AreFoundAndFittedJointly) {
  const MethodCase& c = GetParam();
  const double dt = 1.0;
  const ComplexSignal s = make_signal(c.terms, c.n, dt, c.gap, c.jitter);
  const proper::SignalFrame f = proper::make_frame(s, 0, s.t.size());
  EXPECT_EQ(f.uniform, c.jitter == 0);
  proper::AnalysisOptions opt;
  opt.hann_fit = c.hann_fit;
  opt.relative_threshold = 1e-6;
  proper::AnalysisWorkspace ws;
  const std::vector<Term> found = proper::analyse_signal(f, opt, ws);
  ASSERT_EQ(found.size(), c.terms.size());
  for (std::size_t j = 0; j < found.size(); ++j) {
    const double cycles = found[j].omega / two_pi;
    EXPECT_NEAR(cycles, c.terms[j].cycles, 1e-9 / f.span) << j;
    // Amplitude carried back from the frame's middle to t = 0.
    const std::complex<double> at0 = found[j].amplitude * std::polar(1.0, -found[j].omega * f.t_ref);
    EXPECT_NEAR(std::abs(at0 - c.terms[j].amplitude), 0.0, 1e-9) << j;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Method, ExactTerms,
    ::testing::Values(
        MethodCase{"one_term", {{0.0123, {0.1, 0.05}}}, 800, 0, 0, false},
        MethodCase{"negative_frequency", {{-0.2, {0.0, 2.0}}, {0.05, {0.3, 0}}}, 800, 0, 0, false},
        MethodCase{"three_separated",
                   {{0.031, {0.2, 0}}, {0.004, {0, -0.04}}, {-0.11, {0.01, 0.01}}},
                   1000,
                   0,
                   0,
                   false},
        MethodCase{"three_hann_fit",
                   {{0.031, {0.2, 0}}, {0.004, {0, -0.04}}, {-0.11, {0.01, 0.01}}},
                   1000,
                   0,
                   0,
                   true},
        // 1.75 and 2.5 resolution widths apart, as g and g6 on a short span.
        MethodCase{"close_pair",
                   {{0.0300, {0.1, 0}}, {0.0300 + 1.75 / 999, {0, 0.08}}, {0.2, {0.02, 0}}},
                   1000,
                   0,
                   0,
                   false},
        MethodCase{"close_pair_weaker_first",
                   {{0.05, {0.2, 0.1}}, {0.05 - 2.5 / 999, {0.03, 0}}},
                   1000,
                   0,
                   0,
                   false},
        MethodCase{"gaps", {{0.031, {0.2, 0}}, {0.004, {0, -0.04}}}, 1000, 11, 0, false},
        MethodCase{"uneven_times", {{0.031, {0.2, 0}}, {0.004, {0, -0.04}}}, 1000, 0, 0.2, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExactTerms, StrongestTermOfOneSinusoidIsItsOwnWithoutTheFit) {
  // The windowed amplitude maximum alone, before any fit: a lone term on a
  // grid with no other line is found to far within a resolution width.
  const ComplexSignal s = make_signal({{0.0123456, {0.3, -0.1}}}, 2000, 1.0);
  const proper::SignalFrame f = proper::make_frame(s, 0, s.t.size());
  proper::AnalysisWorkspace ws;
  const Term t = proper::strongest_term(f, f.z, 4, ws);
  EXPECT_NEAR(t.omega / two_pi, 0.0123456, 1e-6 / f.span);
  EXPECT_NEAR(std::abs(t.amplitude), std::abs(std::complex<double>(0.3, -0.1)), 1e-6);
}

TEST(ExactTerms, JointFitConvergesFromAStartHalfAWidthOff) {
  const ComplexSignal s = make_signal({{0.02, {0.1, 0}}, {0.023, {0.05, 0.02}}}, 1000, 1.0);
  const proper::SignalFrame f = proper::make_frame(s, 0, s.t.size());
  std::vector<Term> terms = {{two_pi * (0.02 + 0.5 / 999), {0.09, 0.01}},
                             {two_pi * (0.023 - 0.3 / 999), {0.04, 0}}};
  proper::FitWorkspace ws;
  const std::vector<double> w(static_cast<std::size_t>(f.n), 1.0 / f.n);
  const proper::FitOutcome out = proper::fit_terms(f, w, terms, 60, ws);
  EXPECT_TRUE(out.converged);
  EXPECT_LT(out.cost, 1e-24);
  EXPECT_NEAR(terms[0].omega / two_pi, 0.02, 1e-12);
  EXPECT_NEAR(terms[1].omega / two_pi, 0.023, 1e-12);
}

TEST(NoTerms, ShortVanishingOrSingleSampleSeries) {
  proper::AnalysisWorkspace ws;
  const proper::AnalysisOptions opt;
  const ComplexSignal too_short = make_signal({{0.1, 1.0}}, opt.min_samples - 1, 1.0);
  const ComplexSignal zero = make_signal({{0.1, 0.0}}, 200, 1.0);
  for (const ComplexSignal* s : {&too_short, &zero}) {
    const proper::SignalFrame f = proper::make_frame(*s, 0, s->t.size());
    EXPECT_TRUE(proper::analyse_signal(f, opt, ws).empty());
  }
  const ComplexSignal one = make_signal({{0.1, 1.0}}, 1, 1.0);
  EXPECT_TRUE(proper::analyse_signal(proper::make_frame(one, 0, 1), opt, ws).empty());
}

TEST(Threshold, StopsAtTermsWeakerThanItsShareOfTheFirst) {
  const ComplexSignal s = make_signal({{0.03, 1.0}, {0.1, 2e-3}, {-0.07, 5e-4}}, 800, 1.0);
  const proper::SignalFrame f = proper::make_frame(s, 0, s.t.size());
  proper::AnalysisWorkspace ws;
  proper::AnalysisOptions opt;
  opt.relative_threshold = 1e-3;
  EXPECT_EQ(proper::analyse_signal(f, opt, ws).size(), 2u);
  opt.max_terms = 1;
  EXPECT_EQ(proper::analyse_signal(f, opt, ws).size(), 1u);
}

}  // namespace

namespace {

// A free term whose amplitude drifts by 10 % over the span (as a slow
// modulation does on real histories), a forced term at 20 % and a weak one at
// 8 % of it: the drift leaves residual peaks beside the free line, which
// must neither end the search nor become a second term within a resolution
// width of the first.
TEST(RealLikeSignals, DriftingFreeTermNeitherStopsTheSearchNorSplits) {
  const int n = 2500;
  const double dt = 1000.0, span = (n - 1) * dt;
  ComplexSignal s;
  const double f_free = 40.0 / 1296000.0, f_a = 4.257 / 1296000.0, f_b = 28.245 / 1296000.0;
  for (int k = 0; k < n; ++k) {
    const double t = k * dt, u = (t - 0.5 * span) / span;
    const std::complex<double> v = (0.13 * (1 + 0.1 * u)) * std::polar(1.0, two_pi * f_free * t) +
                                   0.026 * std::polar(1.0, two_pi * f_a * t + 1.0) +
                                   0.0104 * std::polar(1.0, two_pi * f_b * t + 2.0);
    s.t.push_back(t);
    s.value.push_back(v);
    s.index.push_back(k);
  }
  const proper::SignalFrame f = proper::make_frame(s, 0, s.t.size());
  proper::AnalysisWorkspace ws;
  const proper::AnalysisOptions opt;
  const std::vector<Term> found = proper::analyse_signal(f, opt, ws);
  ASSERT_GE(found.size(), 3u);
  bool weak = false;
  for (std::size_t a = 0; a < found.size(); ++a) {
    weak = weak || std::abs(found[a].omega / two_pi - f_b) < 0.05 / span;
    for (std::size_t b = 0; b < a; ++b)
      EXPECT_GE(std::abs(found[a].omega - found[b].omega) * span / two_pi, opt.min_separation) << a << " " << b;
  }
  EXPECT_TRUE(weak);
  EXPECT_NEAR(found[0].omega / two_pi, f_free, 0.01 / span);
}

}  // namespace

namespace {

// The normal matrix of a gapless uniform grid with uniform weights comes
// from the Dirichlet kernel's closed form; one weight changed by a part in
// 1e12 sends the same fit down the plain sums. The covariances (the inverse
// normal matrix) agree to far below their own size.
TEST(NormalMatrix, ClosedFormAgreesWithThePlainSums) {
  const ComplexSignal s =
      make_signal({{0.02, {0.1, 0.03}}, {0.0213, {0.04, -0.01}}, {-0.05, {0.02, 0}}, {0.2, {0.005, 0.002}}}, 3000,
                  1.0);
  const proper::SignalFrame f = proper::make_frame(s, 0, s.t.size());
  ASSERT_TRUE(f.uniform);
  // A little off the planted values, so that the residual is not zero.
  std::vector<Term> terms = {{two_pi * 0.02001, {0.1, 0.03}},
                             {two_pi * 0.0213, {0.04, -0.01}},
                             {two_pi * -0.05, {0.02, 0.001}},
                             {two_pi * 0.2, {0.005, 0.002}}};
  std::vector<double> w(static_cast<std::size_t>(f.n), 1.0 / f.n);
  proper::FitWorkspace ws;
  const std::vector<proper::TermSpread> closed = proper::fit_covariance(f, w, terms, ws);
  w[7] *= 1 + 1e-12;
  const std::vector<proper::TermSpread> plain = proper::fit_covariance(f, w, terms, ws);
  ASSERT_EQ(closed.size(), plain.size());
  for (std::size_t j = 0; j < closed.size(); ++j) {
    EXPECT_NEAR(closed[j].omega, plain[j].omega, 1e-6 * plain[j].omega) << j;
    EXPECT_NEAR(closed[j].amplitude, plain[j].amplitude, 1e-6 * plain[j].amplitude) << j;
    EXPECT_GT(plain[j].omega, 0) << j;
  }
}

}  // namespace

namespace {

// A free amplitude that swells and shrinks over the span (as (10) Hygiea's
// does on a real history, here by 30 %): after the joint fit the residual's
// strongest peak sits at the free frequency again. That repeated candidate
// must not end the search: the weak forced term at 10 % is still found.
TEST(RealLikeSignals, RepeatedCandidateDoesNotEndTheSearch) {
  const int n = 5001;
  const double dt = 1000.0, span = (n - 1) * dt;
  ComplexSignal s;
  const double f_free = 129.7 / 1296000.0, f_a = 4.257 / 1296000.0, f_b = 28.245 / 1296000.0;
  for (int k = 0; k < n; ++k) {
    const double t = k * dt, u = (t - 0.5 * span) / span;
    const double swell = 0.11 + 0.04 * std::cos(3.141592653589793 * u);
    const std::complex<double> v = swell * std::polar(1.0, two_pi * f_free * t) +
                                   0.029 * std::polar(1.0, two_pi * f_a * t + 1.0) +
                                   0.013 * std::polar(1.0, two_pi * f_b * t + 2.0);
    s.t.push_back(t);
    s.value.push_back(v);
    s.index.push_back(k);
  }
  const proper::SignalFrame f = proper::make_frame(s, 0, s.t.size());
  proper::AnalysisWorkspace ws;
  const std::vector<Term> found = proper::analyse_signal(f, proper::AnalysisOptions{}, ws);
  bool weak = false;
  for (std::size_t a = 0; a < found.size(); ++a) {
    weak = weak || std::abs(found[a].omega / two_pi - f_b) < 0.05 / span;
    for (std::size_t b = 0; b < a; ++b)  // nor a split pair in its place
      EXPECT_GE(std::abs(found[a].omega - found[b].omega) * span / two_pi, 0.5) << a << " " << b;
  }
  EXPECT_GE(found.size(), 3u);
  EXPECT_TRUE(weak);
}

}  // namespace

namespace {

// A free term modulated by sidebands a resolution width either side, which
// no fitted term takes up: the residual is large near the free line and
// Gauss-Newton's steps alone shrink the error only by a steady ratio (some
// 30 steps here). Newton's step reaches the same minimum in a few.
TEST(JointFit, NewtonStepReachesTheMinimumOfALargeResidualInFewSteps) {
  const int n = 2001;
  const double span = n - 1.0, width = 1.0 / span;
  const double f_free = 0.05, f_forced = 0.05 + 9.3 * width, f_mod = width;
  ComplexSignal s;
  for (int k = 0; k < n; ++k) {
    const double t = k;
    const std::complex<double> v =
        0.13 * (1 + std::cos(two_pi * f_mod * t + 0.4)) * std::polar(1.0, two_pi * f_free * t) +
        0.03 * std::polar(1.0, two_pi * f_forced * t + 1.0);
    s.t.push_back(t);
    s.value.push_back(v);
    s.index.push_back(k);
  }
  const proper::SignalFrame f = proper::make_frame(s, 0, s.t.size());
  const std::vector<double> w(static_cast<std::size_t>(f.n), 1.0 / f.n);
  const std::vector<Term> start = {{two_pi * (f_free + 0.2 * width), {0.12, 0.01}},
                                   {two_pi * (f_forced - 0.1 * width), {0.02, 0.01}}};
  proper::FitWorkspace ws;
  std::vector<Term> newton = start, plain = start;
  const proper::FitOutcome a = proper::fit_terms(f, w, newton, 40, ws);
  const proper::FitOutcome b = proper::fit_terms(f, w, plain, 400, ws, {}, 0, false);
  ASSERT_TRUE(a.converged);
  ASSERT_TRUE(b.converged);
  EXPECT_LE(a.iterations, 8);
  EXPECT_GE(b.iterations, 20);
  EXPECT_LE(a.cost, b.cost * (1 + 1e-12));
  for (std::size_t j = 0; j < start.size(); ++j) {
    EXPECT_NEAR(newton[j].omega / two_pi, plain[j].omega / two_pi, 1e-5 * width) << j;
    EXPECT_NEAR(std::abs(newton[j].amplitude - plain[j].amplitude), 0.0, 1e-6 * std::abs(plain[j].amplitude))
        << j;
  }
}

}  // namespace
