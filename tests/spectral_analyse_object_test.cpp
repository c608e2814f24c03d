// One object's analysis on histories built in memory: the lines of known
// sinusoids, the degenerate series, and the per-object values that come from
// the epoch times.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "spectral/analyse_object.hpp"
#include "spectral/analyse_rows.hpp"

#include <omp.h>

#include <bit>
#include <stdexcept>
#include <string>

namespace {

using spectral::AnalysisWorkspace;
using spectral::ObjectReport;
using spectral::SeriesHistory;

constexpr double two_pi = 6.283185307179586;

// A history of `epochs` equally spaced epochs; object o has a record at
// epoch k when present(o, k), with value series(o, t).
struct HistoryPlan {
  std::vector<std::int32_t> objects;
  int epochs;
  double t0, dt;
  std::function<double(std::int32_t, double)> series;
  std::function<bool(std::int32_t, int)> present = [](std::int32_t, int) { return true; };
};

SeriesHistory build(const HistoryPlan& s) {
  SeriesHistory h;
  h.set_objects(s.objects);
  for (int k = 0; k < s.epochs; ++k) {
    const double t = s.t0 + k * s.dt;
    h.add_epoch(t);
    for (std::int32_t o : s.objects) {
      if (s.present(o, k)) h.store(o, s.series(o, t));
    }
  }
  return h;
}

ObjectReport analyse(const SeriesHistory& h, std::int32_t row) {
  AnalysisWorkspace work(h);
  return spectral::analyse_object(h, row, work);
}

double sinusoid(double t, double f, double amp, double phase) {
  return amp * std::sin(two_pi * f * t + phase);
}

TEST(AnalyseObject, SinusoidPlusConstantGivesOneLine) {
  struct Case {
    double constant, f0, amp;
  };
  for (const Case c : {Case{0.01, 4.0e-5, 0.02}, Case{-0.3, 1.3e-4, 0.05}, Case{0.0, 3.3e-4, 1.0}}) {
    const SeriesHistory h = build({{7}, 400, 0.0, 1000.0, [&](std::int32_t, double t) {
                                     return c.constant + sinusoid(t, c.f0, c.amp, 0.4);
                                   }});
    const ObjectReport r = analyse(h, 0);
    const double step = r.nyquist / 399;
    ASSERT_EQ(r.lines.size(), 1u) << c.f0;
    EXPECT_LT(std::fabs(r.lines[0].frequency - c.f0), step);
    EXPECT_GT(r.lines[0].cce, 0.99);
    EXPECT_NEAR(r.lines[0].constant, c.constant, 1e-3 * c.amp);
    EXPECT_NEAR(r.lines[0].amplitude, c.amp, 1e-2 * c.amp);
  }
}

TEST(AnalyseObject, TwoSinusoidsGiveTwoLinesLowerFirst) {
  const SeriesHistory h =
      build({{1}, 1000, 0.0, 500.0, [](std::int32_t, double t) {
               return 0.1 + sinusoid(t, 2.2e-4, 0.03, 1.0) + sinusoid(t, 2.0e-5, 0.05, 0.0);
             }});
  const ObjectReport r = analyse(h, 0);
  ASSERT_EQ(r.lines.size(), 2u);
  const double step = r.nyquist / 999;
  EXPECT_LT(std::fabs(r.lines[0].frequency - 2.0e-5), step);
  EXPECT_LT(std::fabs(r.lines[1].frequency - 2.2e-4), step);
  EXPECT_NEAR(r.lines[0].amplitude, 0.05, 1e-3);
  EXPECT_NEAR(r.lines[1].amplitude, 0.03, 1e-3);
}

TEST(AnalyseObject, PerObjectValuesFromTheEpochTimes) {
  // Object 2 drops out after 100 of 300 epochs: its own span and grid, the
  // Nyquist frequency of the file's first two epochs.
  const SeriesHistory h = build({{1, 2},
                                 300,
                                 50.0,
                                 250.0,
                                 [](std::int32_t, double t) { return sinusoid(t, 1e-4, 1, 0); },
                                 [](std::int32_t o, int k) { return o == 1 || k < 100; }});
  const ObjectReport full = analyse(h, 0);
  const ObjectReport part = analyse(h, 1);
  EXPECT_EQ(full.object, 1);
  EXPECT_EQ(full.length, 300);
  EXPECT_EQ(part.object, 2);
  EXPECT_EQ(part.length, 100);
  EXPECT_EQ(full.nyquist, 0.5 / 250.0);
  EXPECT_EQ(part.nyquist, full.nyquist);
  EXPECT_EQ(full.line_width, 2 / (299 * 250.0));
  EXPECT_EQ(part.line_width, 2 / (99 * 250.0));
  EXPECT_EQ(full.frequency_error, full.nyquist / 299 / 10);
  EXPECT_EQ(part.frequency_error, part.nyquist / 99 / 10);
}

TEST(AnalyseObject, DegenerateSeriesGiveNoLines) {
  const double inf = std::numeric_limits<double>::infinity();
  // Lengths 1, 2, 5 by drop-out; 300-epoch series that are zero or constant.
  const SeriesHistory h =
      build({{1, 2, 3, 4, 5},
             300,
             0.0,
             1000.0,
             [](std::int32_t o, double t) {
               if (o == 4) return 0.0;
               if (o == 5) return 0.3;
               return 0.1 + sinusoid(t, 2e-4, 0.05, 0.3);
             },
             [](std::int32_t o, int k) {
               return (o == 1 && k < 1) || (o == 2 && k < 2) || (o == 3 && k < 5) || o > 3;
             }});
  const int lengths[] = {1, 2, 5, 300, 300};
  for (std::int32_t row = 0; row < 5; ++row) {
    const ObjectReport r = analyse(h, row);
    EXPECT_EQ(r.length, lengths[row]) << row;
    EXPECT_TRUE(r.lines.empty()) << row;
  }
  const ObjectReport single = analyse(h, 0);
  EXPECT_EQ(single.line_width, inf);
  EXPECT_EQ(single.frequency_error, inf);
}

TEST(AnalyseObject, ObjectListedTwiceLeavesItsFirstRowEmpty) {
  const SeriesHistory h = build(
      {{9, 4, 9}, 200, 0.0, 1000.0, [](std::int32_t, double t) { return sinusoid(t, 5e-5, 0.02, 0.0); }});
  const ObjectReport empty = analyse(h, 0);
  EXPECT_EQ(empty.object, 9);
  EXPECT_EQ(empty.length, 0);
  EXPECT_TRUE(std::isnan(empty.line_width));
  EXPECT_TRUE(empty.lines.empty());
  const ObjectReport later = analyse(h, 2);
  EXPECT_EQ(later.length, 200);
  EXPECT_EQ(later.lines.size(), 1u);
}

TEST(AnalyseObject, SingleEpochTakesTheMissingSecondTimeAsZero) {
  const SeriesHistory h = build({{3}, 1, 40.0, 1.0, [](std::int32_t, double) { return 0.5; }});
  EXPECT_EQ(analyse(h, 0).nyquist, 0.5 / (0.0 - 40.0));
}

TEST(AnalyseObject, ResultDoesNotDependOnEarlierObjects) {
  const SeriesHistory h =
      build({{1, 2, 3},
             600,
             0.0,
             700.0,
             [](std::int32_t o, double t) { return 0.01 * o + sinusoid(t, 1e-4 * o, 0.01 * o, o); },
             [](std::int32_t o, int k) { return o != 1 || k < 550; }});
  AnalysisWorkspace shared(h);
  spectral::analyse_object(h, 0, shared);
  spectral::analyse_object(h, 1, shared);
  const ObjectReport after = spectral::analyse_object(h, 2, shared);
  const ObjectReport alone = analyse(h, 2);
  ASSERT_EQ(after.lines.size(), alone.lines.size());
  ASSERT_FALSE(alone.lines.empty());
  for (std::size_t i = 0; i < alone.lines.size(); ++i) {
    EXPECT_EQ(after.lines[i].frequency, alone.lines[i].frequency);
    EXPECT_EQ(after.lines[i].cce, alone.lines[i].cce);
    EXPECT_EQ(after.lines[i].constant, alone.lines[i].constant);
    EXPECT_EQ(after.lines[i].amplitude, alone.lines[i].amplitude);
  }
}

// The bytes of a workspace's tables that a series of more samples would
// need more of.
std::size_t series_table_bytes(const AnalysisWorkspace& w) {
  return sizeof(double) * (w.series.time.capacity() + w.series.weight.capacity() +
                           w.series.weighted_value.capacity() + w.scratch.cos_theta.capacity() +
                           w.scratch.sin_theta.capacity() + w.x.capacity() + w.cce.capacity());
}

// A workspace holds what its longest series needs, not the epoch count:
// 40 epochs of records and then two million empty ones (which once cost
// every thread 7 doubles per epoch) leave it at 40 samples' worth, whatever
// order the rows come in; the lines are those of a history without them.
TEST(AnalyseObject, WorkTablesFollowTheSeriesNotTheEpochs) {
  const HistoryPlan plan{{1, 2, 3}, 40, 0.0, 10.0, [](std::int32_t o, double t) {
                           return sinusoid(t, 0.011 * o, 0.02, o);
                         }};
  const SeriesHistory short_history = build(plan);
  SeriesHistory h = build(plan);
  for (int k = 0; k < 2'000'000; ++k) h.add_epoch(400.0 + 10.0 * k);
  AnalysisWorkspace work(h);
  for (const std::int32_t row : {2, 0, 1}) {
    const ObjectReport& r = spectral::analyse_object(h, row, work);
    const ObjectReport alone = analyse(short_history, row);
    ASSERT_EQ(r.lines.size(), alone.lines.size());
    for (std::size_t i = 0; i < r.lines.size(); ++i) {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(r.lines[i].frequency), std::bit_cast<std::uint64_t>(alone.lines[i].frequency));
      EXPECT_EQ(std::bit_cast<std::uint64_t>(r.lines[i].amplitude), std::bit_cast<std::uint64_t>(alone.lines[i].amplitude));
    }
  }
  EXPECT_LE(series_table_bytes(work), 7 * sizeof(double) * 80);
}

// Rows on threads: the calls to the writer are those of one thread, in
// row order, with the same reports; a writer that fails at a row stops the
// run there on every thread count.
TEST(AnalyseRows, WriterSeesOneThreadsOrderOnAnyThreadCount) {
  std::vector<std::int32_t> objects;
  for (std::int32_t o = 1; o <= 30; ++o) objects.push_back(o);
  const SeriesHistory h = build({objects, 150, 0.0, 1000.0,
                                 [](std::int32_t o, double t) { return sinusoid(t, 2e-5 * o, 0.01, o); },
                                 [](std::int32_t o, int k) { return k < 20 + 4 * o; }});
  auto run = [&](int threads, std::int32_t fail_at) {
    std::string log;
    try {
      spectral::analyse_rows(
          h, threads,
          {[&](std::int32_t row) { log += "start " + std::to_string(row) + "\n"; },
           [&](const ObjectReport& r) {
             if (r.object == fail_at) throw std::runtime_error("refused");
             log += "finish " + std::to_string(r.object) + " " + std::to_string(r.length);
             for (const auto& line : r.lines)
               for (const double v : {line.frequency, line.cce, line.constant, line.amplitude})
                 log += " " + std::to_string(std::bit_cast<std::uint64_t>(v));
             log += "\n";
           }});
    } catch (const std::runtime_error&) {
      log += "stopped\n";
    }
    return log;
  };
  for (const std::int32_t fail_at : {0, 1, 17, 30}) {
    const std::string one = run(1, fail_at);
    for (const int threads : {2, 3, omp_get_num_procs()})
      EXPECT_EQ(run(threads, fail_at), one) << threads << " threads, failing at " << fail_at;
  }
}

}  // namespace
