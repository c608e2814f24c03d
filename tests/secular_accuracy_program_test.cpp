// The accuracy options of pullslope and driftcurve run as a researcher runs
// them: central slopes against linear secular theory, the error-controlled
// integrator from e = 0 and i = 0, the conservation warning of --check on a
// Pallas-like body, and the refusal of option values the programs cannot
// take. (Without options the programs write what the fixtures hold; the
// fixture tests check that.)
#include <gtest/gtest.h>
#include <signal.h>

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "laplace_lagrange.hpp"
#include "program_runner.hpp"

namespace {

using suite_test::pi_ref;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

double field(const std::string& line, std::size_t first_column, std::size_t width) {
  return std::strtod(line.substr(first_column - 1, width).c_str(), nullptr);
}

const char* const jupiter_circular = "5.2026 0.0 0.0 0.0 0.0 9.54786e-4\n";

std::string secular_input(const std::string& body, const std::string& planets, int np,
                          const std::string& steps) {
  std::string s = "masa central\n1.0\ncuerpo: a e i N P\n" + body + "\nnumero de planetas\n" +
                  std::to_string(np) + "\nplanetas: a e i N P masa\n" + planets;
  if (!steps.empty()) s += "paso (anios) y numero de pasos\n" + steps + "\n";
  return s;
}

// At e = i = 1e-3 under a circular planet in the plane: dP/dt = A and
// dN/dt = -A to 1e-4 with central slopes; the one-sided ones are 5 % and
// 15 % above.
TEST(PullslopeCentralSlopes, RatesAtSmallEAndIMatchLinearTheory) {
  const double deg = 1e-3 * 180.0 / pi_ref;
  const std::string body = "2.5 0.001 " + std::to_string(deg) + " 80.0 150.0";
  const double A = suite_test::laplace_lagrange(2.5, 5.2026, 9.54786e-4, 1.0).A * 36525.0 * 180.0 / pi_ref;
  struct Run {
    std::vector<std::string> args;
    double dP, dN;  // expected ratios to A and -A
    double tol;
  };
  // The i of the input is rounded to 6 decimals of degrees: 1e-3 rad to 4e-7.
  for (const Run& r : {Run{{"--slopes", "central"}, 1.0, 1.0, 1e-4}, Run{{}, 1.05, 1.15, 3e-3}}) {
    suite_test::ScratchDir work;
    work.write("pullslope.ent", secular_input(body, jupiter_circular, 1, ""));
    const auto run = suite_test::run_tool_with_args("pullslope", work, r.args);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto lines = lines_of(work.read("pullslope.sal"));
    ASSERT_EQ(lines.size(), 9u);
    ASSERT_EQ(lines[6].size(), 80u);
    EXPECT_NEAR(field(lines[6], 66, 15) / A, r.dP, r.tol) << lines[6];
    EXPECT_NEAR(field(lines[6], 51, 15) / -A, r.dN, r.tol) << lines[6];
  }
}

// A body at e = 0 and i = 0 under an eccentric, inclined Jupiter: the
// integrator in k, h, q, p takes it out of both; lines at the input's dt
// with the same 131 columns.
TEST(DriftcurveIntegrator, FollowsABodyStartedAtZeroEAndI) {
  suite_test::ScratchDir work;
  work.write("driftcurve.ent",
             secular_input("2.5 0.0 0.0 80.0 150.0",
                           "5.20288700 0.04838624 1.30439695 100.47390909 14.72847983 9.54791938e-4\n", 1,
                           "200.0 6"));
  const auto run =
      suite_test::run_tool_with_args("driftcurve", work, {"--integrator", "dopri5", "--tol", "1e-10"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const auto lines = lines_of(work.read("driftcurve.sal"));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0].substr(0, 53), "      0.   2.5000   0.0000   0.0000  80.0000 150.0000");
  double e_before = 0.0, i_before = 0.0;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string& l = lines[n];
    ASSERT_EQ(l.size(), 131u);
    EXPECT_EQ(field(l, 1, 8), 200.0 * n);
    const double e = field(l, 18, 9), i = field(l, 27, 9);
    if (n > 0) {
      EXPECT_GT(e, e_before) << l;
      EXPECT_GT(i, i_before) << l;
      // Every column a number once the body has left e = 0 and i = 0.
      EXPECT_EQ(l.find_first_of("*NI"), std::string::npos) << l;
    }
    e_before = e;
    i_before = i;
    EXPECT_GT(field(l, 114, 15), 0.0) << l;
  }
}

// A tolerance below the rounding of doubles (which once ran without end:
// the steps settled on the rates' rounding noise) is refused with the
// smallest one taken, before the input is read.
TEST(DriftcurveIntegrator, AToleranceBelowTheRoundingOfDoublesIsRefused) {
  for (const char* pair : {"dopri5", "bs32"}) {
    for (const char* tol : {"1e-20", "1e-300"}) {
      suite_test::ScratchDir work;
      work.write("driftcurve.ent",
                 secular_input("2.7724 0.2303 34.84 173.08 123.2", jupiter_circular, 1, "100.0 3"));
      const auto run = suite_test::run_tool_with_args("driftcurve", work, {"--integrator", pair, "--tol", tol});
      EXPECT_EQ(run.status, 2) << pair << " " << tol;
      EXPECT_EQ(run.err.rfind("driftcurve: the tolerance " + std::string(tol) +
                                  " cannot be met in double precision: it must be at least "
                                  "2.220446049250313e-15 (ten times the spacing of doubles at 1)\n",
                              0),
                0u)
          << run.err;
      EXPECT_FALSE(work.exists("driftcurve.sal"));
    }
  }
}

// A slow run: the line at t = 0 comes at once, the next only after many
// steps of the integrator (some seconds over a million years). The first
// line is on disk within about a second, not held until the next one comes:
// a run killed outright after two seconds has left it whole in the file.
TEST(DriftcurveIntegrator, AFinishedLineIsOnDiskWithinASecond) {
  suite_test::ScratchDir work;
  work.write("driftcurve.ent", secular_input("1.8399 0.2006 46.60 38.02 298.78",
                                             "5.20288700 0.04838624 1.30439695 100.47390909 14.72847983 "
                                             "9.54791938e-4\n9.53667594 0.05386179 2.48599187 113.66242448 "
                                             "92.59887831 2.85885980e-4\n",
                                             2, "1e6 5"));
  suite_test::RunOptions options;
  options.signal = SIGKILL;
  options.signal_after_ms = 2000;
  options.args = {"--integrator", "dopri5"};
  const auto run = suite_test::run_tool_with("driftcurve", work, options);
  ASSERT_EQ(run.status, 128 + SIGKILL) << "the run ended before the signal: " << run.err;
  const auto lines = lines_of(work.read("driftcurve.sal"));
  ASSERT_GE(lines.size(), 1u);
  EXPECT_EQ(lines[0].size(), 131u);
  EXPECT_EQ(lines[0].substr(0, 8), "      0.") << lines[0];
}

// Explicit Euler steps of 50 years take a Pallas-like body under a circular
// Jupiter in the plane off its Kozai constant by 1e-3 within 480 steps (at
// step 465); steps of 5 years stay well inside.
struct CheckCase {
  std::string dt;
  int steps;
  bool warns;
};
void PrintTo(const CheckCase& c, std::ostream* os) { *os << "dt " << c.dt; }

class DriftcurveCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(DriftcurveCheck, WarnsWhenTheKozaiConstantDrifts) {
  const CheckCase c = GetParam();
  suite_test::ScratchDir work;
  work.write("driftcurve.ent", secular_input("2.7724 0.2303 34.84 173.08 123.2", jupiter_circular, 1,
                                             c.dt + " " + std::to_string(c.steps)));
  const auto run = suite_test::run_tool_with_args("driftcurve", work, {"--check"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(lines_of(work.read("driftcurve.sal")).size(), static_cast<std::size_t>(c.steps));
  if (!c.warns) {
    EXPECT_EQ(run.err, "");
    return;
  }
  const auto err = lines_of(run.err);
  ASSERT_EQ(err.size(), 1u) << run.err;
  EXPECT_EQ(err[0].rfind("driftcurve: warning: step ", 0), 0u) << err[0];
  EXPECT_NE(err[0].find("Kozai constant"), std::string::npos) << err[0];
  EXPECT_NE(err[0].find("--integrator"), std::string::npos) << err[0];
}

INSTANTIATE_TEST_SUITE_P(Steps, DriftcurveCheck,
                         ::testing::Values(CheckCase{"50.0", 480, true}, CheckCase{"5.0", 240, false}),
                         [](const ::testing::TestParamInfo<CheckCase>& info) {
                           return std::string(info.param.warns ? "dt50" : "dt5");
                         });

// Values the programs cannot take are refused before anything is read or
// written: status 2, a message naming the value, no output file.
TEST(AccuracyOptions, BadValuesAreRefused) {
  struct Bad {
    std::string tool;
    std::vector<std::string> args;
    std::string says;
  };
  const Bad cases[] = {
      {"driftcurve", {"--integrator", "rk4"}, "unknown integrator 'rk4'"},
      {"driftcurve", {"--integrator", "dopri5", "--tol", "0"}, "positive finite"},
      {"driftcurve", {"--integrator", "dopri5", "--tol", "-1e-9"}, "positive finite"},
      {"driftcurve", {"--integrator", "dopri5", "--tol", "inf"}, "positive finite"},
      {"driftcurve", {"--integrator", "dopri5", "--tol", "nan"}, "positive finite"},
      {"driftcurve", {"--integrator", "dopri5", "--tol", "1e-9x"}, "positive finite"},
      {"driftcurve", {"--tol", "1e-9"}, "--integrator"},
      {"driftcurve", {"--integrator", "bs32", "--slopes", "forward"}, "does not apply"},
      {"driftcurve", {"--check-threshold", "-0.1"}, "positive finite"},
      {"driftcurve", {"--slopes", "backward"}, "unknown slopes 'backward'"},
      {"pullslope", {"--slopes", "Central"}, "unknown slopes 'Central'"},
      {"pullslope", {"--integrator", "dopri5"}, "unknown option"},
  };
  for (const Bad& c : cases) {
    suite_test::ScratchDir work;
    const auto run = suite_test::run_tool_with_args(c.tool, work, c.args);
    EXPECT_EQ(run.status, 2) << c.says;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(run.err.rfind(c.tool + ": ", 0), 0u) << run.err;
    EXPECT_TRUE(work.list().empty()) << c.says;
  }
}

// With central slopes a body sample on a planet sample is refused as it is
// with the one-sided ones.
TEST(PullslopeCentralSlopes, ABodySampleOnAPlanetSampleIsRefused) {
  suite_test::ScratchDir work;
  work.write("pullslope.ent", secular_input("5.2 0.0 0.0 0.0 0.0", "5.2 0.0 0.0 0.0 0.0 9.5e-4\n", 1, ""));
  const auto run = suite_test::run_tool_with_args("pullslope", work, {"--slopes", "central"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("pullslope: a sample of the body lies exactly on a sample of planet 1", 0), 0u)
      << run.err;
  EXPECT_FALSE(work.exists("pullslope.sal"));
}

TEST(AccuracyOptions, HelpListsThemOneLineEach) {
  suite_test::ScratchDir work;
  const auto drift = suite_test::run_tool_with_args("driftcurve", work, {"--help"});
  EXPECT_EQ(drift.status, 0);
  for (const char* option :
       {"--slopes MODE", "--integrator NAME", "--tol T", "--check ", "--check-threshold X"})
    EXPECT_NE(drift.out.find(std::string("\n  ") + option), std::string::npos) << option;
  const auto pull = suite_test::run_tool_with_args("pullslope", work, {"--help"});
  EXPECT_NE(pull.out.find("\n  --slopes MODE"), std::string::npos);
  EXPECT_EQ(pull.out.find("--integrator"), std::string::npos);
}

}  // namespace
