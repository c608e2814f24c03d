// The three secular programs write the same bytes whatever the number of
// threads (OMP_NUM_THREADS) and whichever path the double sum takes
// (SUITE_SUM_PATH; "plain" forces the vector lanes off): each run is
// compared whole with the plain loop on one thread.
#include <gtest/gtest.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "program_runner.hpp"

namespace {

struct ToolCase {
  std::string tool;
  std::string input;
  std::vector<std::string> args = {};
  std::string name = tool;
};

void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.name; }

const char* const crossing_jupiter =
    "masa central\n1.0\ncuerpo\n4.8 0.2 3.0 60.0 200.0\nplanetas\n3\n\n"
    "5.203 0.0484 1.304 100.47 14.73 9.548e-4\n9.537 0.0539 2.486 113.66 92.60 2.859e-4\n"
    "2.0 0.1 5.0 10.0 20.0 1e-5\npaso\n2000.0 12\n";

const char* const planets8 =
    "0.387 0.2056 7.005 48.33 77.46 1.66e-7\n0.723 0.0068 3.395 76.68 131.6 2.448e-6\n"
    "1.000 0.0167 0.000 0.0 102.9 3.04e-6\n1.524 0.0934 1.850 49.56 336.1 3.227e-7\n"
    "5.203 0.0484 1.304 100.47 14.73 9.548e-4\n9.537 0.0539 2.486 113.66 92.60 2.859e-4\n"
    "19.19 0.0473 0.773 74.02 170.95 4.366e-5\n30.07 0.0086 1.770 131.78 44.96 5.151e-5\n";

std::vector<ToolCase> cases() {
  return {
      // A body whose ring crosses Jupiter's, so that the close-approach flag
      // is set on some lines.
      {"driftcurve", crossing_jupiter},
      // The exact gradient's lanes and threads, with the planets' rings
      // sampled again at every stage (a main-belt body: an integrator's
      // steps through close approaches would be many and short).
      {"driftcurve",
       "masa central\n1.0\ncuerpo\n2.7691 0.0760 10.594 80.305 153.902\nplanetas\n2\n\n"
       "5.203 0.0484 1.304 100.47 14.73 9.548e-4\n9.537 0.0539 2.486 113.66 92.60 2.859e-4\n"
       "paso\n2000.0 12\n",
       {"--integrator", "dop853", "--tol", "1e-6", "--planet-modes", "laplace-lagrange"},
       "driftcurve_dop853_modes"},
      {"pullslope",
       std::string("masa central\n1.0\ncuerpo\n2.7691 0.0760 10.594 80.305 153.902\nplanetas\n8\n\n") +
           planets8},
      // K just below 1: five eccentricities per block.
      {"levelgrid",
       "cuerpo\n2.6 0.0 2.5 40.0 100.0\nplanetas\n2\n\n5.203 0.0484 1.304 100.47 14.73 9.548e-4\n"
       "9.537 0.0539 2.486 113.66 92.60 2.859e-4\n"},
  };
}

struct Left {
  suite_test::RunResult run;
  std::string file;
};

Left run_with(const ToolCase& c, const std::vector<std::string>& settings) {
  suite_test::ScratchDir work;
  work.write(c.tool + ".ent", c.input);
  suite_test::RunOptions options;
  options.environment = settings;
  options.args = c.args;
  Left left{suite_test::run_tool_with(c.tool, work, options), {}};
  left.file = work.read(c.tool + ".sal");
  return left;
}

class SecularThreadIdentity : public ::testing::TestWithParam<ToolCase> {};

TEST_P(SecularThreadIdentity, EveryThreadCountAndPathWritesThePlainBytes) {
  const ToolCase& c = GetParam();
  const Left reference = run_with(c, {"SUITE_SUM_PATH=plain", "OMP_NUM_THREADS=1"});
  ASSERT_EQ(reference.run.status, 0) << reference.run.err;
  ASSERT_FALSE(reference.file.empty());
  if (c.name == "driftcurve") {
    EXPECT_NE(reference.file.find("  1\n"), std::string::npos) << "no close approach";
  }
  const std::string all = "OMP_NUM_THREADS=" + std::to_string(sysconf(_SC_NPROCESSORS_ONLN));
  const std::vector<std::vector<std::string>> settings = {{"OMP_NUM_THREADS=1"},
                                                          {"OMP_NUM_THREADS=2"},
                                                          {"OMP_NUM_THREADS=3"},
                                                          {all},
                                                          {"SUITE_SUM_PATH=plain", "OMP_NUM_THREADS=2"},
                                                          {"SUITE_SUM_PATH=plain", all},
                                                          {"SUITE_SUM_PATH=sse2", "OMP_NUM_THREADS=3"},
                                                          {"SUITE_SUM_PATH=avx2", all}};
  for (const auto& s : settings) {
    std::string what;
    for (const auto& e : s) what += e + " ";
    const Left run = run_with(c, s);
    EXPECT_EQ(run.run.status, 0) << what << run.run.err;
    EXPECT_EQ(run.run.out, reference.run.out) << what;
    EXPECT_EQ(run.run.err, reference.run.err) << what;
    EXPECT_TRUE(run.file == reference.file) << what << ": " << c.tool << ".sal differs";
  }
}

INSTANTIATE_TEST_SUITE_P(Tools, SecularThreadIdentity, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<ToolCase>& info) { return info.param.name; });

}  // namespace
