// The scan's decisions on given grid CCE values: which points are skipped,
// the floor, the strict three-point peak test, the parabola vertex, and the
// acceptance of refined fits.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

#include "spectral/line_scan.hpp"

namespace {

using spectral::FitResult;
using spectral::ScanGrid;
using spectral::SpectralLine;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double ignored = 100.0;  // a value the scan must never read

// Vertex abscissa of the parabola through three equally spaced points.
double vertex(double f1, double h, double c2, double c1, double ck) {
  return f1 - 0.5 * h * (ck - c2) / (ck - 2 * c1 + c2);
}

struct ScanCase {
  const char* name;
  double low_cut;               // with grid step 1
  std::vector<double> cce;      // per grid point
  double refined_cce;           // what every refined fit gives
  std::vector<double> refined;  // expected refinement frequencies, in order
  bool accepted;                // whether they become lines
};

void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

class ScanDecisions : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanDecisions, RefinesAndAccepts) {
  const ScanCase& c = GetParam();
  // vm = 0 and var = 1 make the refined CCE equal to Q.
  const ScanGrid grid{static_cast<std::int32_t>(c.cce.size()), 1.0, c.low_cut, 0.0, 1.0};
  std::vector<double> asked;
  std::vector<SpectralLine> lines;
  spectral::scan_lines(
      grid, c.cce,
      [&](double f) {
        asked.push_back(f);
        return FitResult{0.25, 3.0, 4.0, c.refined_cce};
      },
      lines);
  ASSERT_EQ(asked.size(), c.refined.size());
  for (std::size_t i = 0; i < asked.size(); ++i) EXPECT_NEAR(asked[i], c.refined[i], 1e-12) << i;
  ASSERT_EQ(lines.size(), c.accepted ? asked.size() : 0u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].frequency, asked[i]);
    EXPECT_EQ(lines[i].cce, c.refined_cce);
    EXPECT_EQ(lines[i].constant, 0.25);
    EXPECT_EQ(lines[i].amplitude, 5.0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Grid, ScanDecisions,
    ::testing::Values(
        ScanCase{"one_peak", 0.5, {ignored, 0.1, 0.5, 0.2, 0.1}, 0.6, {vertex(2, 1, 0.1, 0.5, 0.2)}, true},
        ScanCase{"two_peaks_lower_first",
                 0.5,
                 {ignored, 0.1, 0.4, 0.1, 0.02, 0.3, 0.01},
                 0.5,
                 {vertex(2, 1, 0.1, 0.4, 0.1), vertex(5, 1, 0.02, 0.3, 0.01)},
                 true},
        ScanCase{"peak_at_threshold_is_no_candidate", 0.5, {ignored, 0.001, 0.005, 0.001}, 0.5, {}, false},
        ScanCase{"peak_just_above_threshold",
                 0.5,
                 {ignored, 0.001, 0.0051, 0.001},
                 0.5,
                 {vertex(2, 1, 0.001, 0.0051, 0.001)},
                 true},
        ScanCase{"refined_at_acceptance_is_a_line",
                 0.5,
                 {ignored, 0.1, 0.5, 0.2},
                 0.01,
                 {vertex(2, 1, 0.1, 0.5, 0.2)},
                 true},
        ScanCase{"refined_below_acceptance_is_no_line",
                 0.5,
                 {ignored, 0.1, 0.5, 0.2},
                 0.0099,
                 {vertex(2, 1, 0.1, 0.5, 0.2)},
                 false},
        ScanCase{"plateau_after_is_no_candidate", 0.5, {ignored, 0.1, 0.5, 0.5, 0.1}, 0.5, {}, false},
        ScanCase{"plateau_before_is_no_candidate", 0.5, {ignored, 0.5, 0.5, 0.1}, 0.5, {}, false},
        ScanCase{"last_point_is_never_a_candidate", 0.5, {ignored, 0.1, 0.2, 0.3, 0.9}, 0.5, {}, false},
        ScanCase{"peak_next_to_last_point",
                 0.5,
                 {ignored, 0.1, 0.2, 0.9, 0.3},
                 0.5,
                 {vertex(3, 1, 0.2, 0.9, 0.3)},
                 true},
        // Skipped points are not read; the first fitted point's peak is refined
        // with the last skipped frequency and CCE 0.
        ScanCase{"peak_at_first_fitted_point",
                 1.5,
                 {ignored, ignored, 0.9, 0.1},
                 0.5,
                 {vertex(2, 1, 0.0, 0.9, 0.1)},
                 true},
        ScanCase{"skip_is_strict",
                 2.0,
                 {ignored, ignored, 0.9, 0.1, 0.05},
                 0.5,
                 {vertex(2, 1, 0.0, 0.9, 0.1)},
                 true},
        // A negative CCE counts as the floor 1e-12.
        ScanCase{
            "floor_below_peak", 0.5, {ignored, 0.2, 0.6, -0.3}, 0.5, {vertex(2, 1, 0.2, 0.6, 1e-12)}, true},
        ScanCase{"nan_at_peak_hides_it", 0.5, {ignored, 0.1, nan, 0.2, 0.1}, 0.5, {}, false},
        ScanCase{"nan_after_peak_hides_it", 0.5, {ignored, 0.1, 0.5, nan, 0.1}, 0.5, {}, false},
        ScanCase{"single_point_grid", 0.0, {0.7}, 0.5, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScanGrid, FrequenciesAreMultiplesOfTheStep) {
  const ScanGrid grid{5100, 0.1 / 5099, 0.0, 0.0, 1.0};
  for (std::int32_t k : {0, 1, 7, 4099, 5099}) {
    EXPECT_EQ(spectral::grid_frequency(grid, k), static_cast<double>(k) * (0.1 / 5099));
  }
}

}  // namespace
