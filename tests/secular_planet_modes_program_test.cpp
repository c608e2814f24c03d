// driftcurve and pullslope with the planets on secular modes, run as a
// researcher runs them: a term table in properfreq's form whose every planet
// has one term of zero frequency holding its input elements gives the
// fixed-planet files byte for byte (Euler and dopri5; pullslope at any
// --at); laplace-lagrange moves the planets; a table that cannot serve is
// refused before the output file is touched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_runner.hpp"

namespace {

const char* const input_head =
    "masa central\n1.0\ncuerpo (4) Vesta: a e i N P\n2.3615 0.0894 7.140 103.85 253.0\n"
    "numero de planetas\n2\nplanetas: a e i N P masa\n"
    "5.20288700 0.04838624 1.30439695 100.47390909 14.72847983 9.54791938e-4\n"
    "9.53667594 0.05386179 2.48599187 113.66242448 92.59887831 2.85885980e-4\n";

const char* const steps = "paso (anios) y numero de pasos\n200.0 12\n";

// Objects 5 and 6 with one term each, f = 0, holding the planets' elements
// (e and P in z, i and N in zeta); object 3 comes after them and is not used.
const char* const frozen_table =
    "#     object signal term       f(\"/yr)      f(cycles/yr)         amplitude  phase(deg)   "
    "sigma_f(\"/yr)   "
    "sigma_amp           name\n"
    "           5      z    1      0.000000  0.0000000000E+00  0.04838624   14.72847983      0.0  0.0  g5\n"
    "           5   zeta    1      0.000000  0.0000000000E+00  1.30439695  100.47390909      0.0  0.0  -\n"
    "           6      z    1      0.000000  0.0000000000E+00  0.05386179   92.59887831      0.0  0.0  g6\n"
    "           6   zeta    1      0.000000  0.0000000000E+00  2.48599187  113.66242448      0.0  0.0  s6\n"
    "           3      z    1     50.000000  0.3858024691E-04  0.1                0.0      0.0  0.0  free\n";

std::string run_file(const std::string& tool, const std::vector<std::string>& args,
                     const std::string& table) {
  suite_test::ScratchDir work;
  work.write(tool + ".ent", std::string(input_head) + (tool == "driftcurve" ? steps : ""));
  if (!table.empty()) work.write("modes.det", table);
  const auto run = suite_test::run_tool_with_args(tool, work, args);
  EXPECT_EQ(run.status, 0) << run.err;
  return work.read(tool + ".sal");
}

TEST(PlanetModesProgram, FrozenModesGiveTheFixedPlanetFilesByteForByte) {
  struct Case {
    std::string tool;
    std::vector<std::string> method;
    std::vector<std::string> extra;
  };
  for (const Case& c :
       {Case{"driftcurve", {}, {}}, Case{"driftcurve", {"--integrator", "dopri5", "--tol", "1e-8"}, {}},
        Case{"driftcurve", {"--slopes", "central"}, {}}, Case{"pullslope", {}, {"--at", "-2.5e5"}}}) {
    const std::string fixed = run_file(c.tool, c.method, "");
    std::vector<std::string> args = c.method;
    args.insert(args.end(), {"--planet-modes", "modes.det"});
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    EXPECT_EQ(run_file(c.tool, args, frozen_table), fixed) << c.tool << " " << c.method.size();
    // The same objects named explicitly.
    args.insert(args.end(), {"--planet-objects", "5,6"});
    EXPECT_EQ(run_file(c.tool, args, frozen_table), fixed) << c.tool;
  }
}

TEST(PlanetModesProgram, LaplaceLagrangeModesMoveThePlanets) {
  const std::string fixed = run_file("driftcurve", {}, "");
  const std::string moving = run_file("driftcurve", {"--planet-modes", "laplace-lagrange"}, "");
  ASSERT_EQ(moving.size(), fixed.size());
  // The first line is at t = 0, where the modes give the input orbits to
  // rounding; later lines part from the fixed-planet ones.
  EXPECT_NE(moving, fixed);
  EXPECT_EQ(moving.substr(0, 53), fixed.substr(0, 53));
  // pullslope: the modes at t = 0 are the input orbits to the printed digits.
  EXPECT_EQ(run_file("pullslope", {"--planet-modes", "laplace-lagrange", "--at", "0"}, ""),
            run_file("pullslope", {}, ""));
  EXPECT_NE(run_file("pullslope", {"--planet-modes", "laplace-lagrange", "--at", "1e5"}, ""),
            run_file("pullslope", {}, ""));
}

TEST(PlanetModesProgram, TablesThatCannotServeAreRefusedBeforeTheOutput) {
  struct Case {
    std::vector<std::string> args;
    std::string table;
    int status;
    std::string message;
  };
  const std::string one_object = "5 z 1 0 0 0.048 14.7\n5 zeta 1 0 0 1.3 100.5\n";
  for (const Case& c :
       {Case{{"--planet-modes", "absent.det"}, "", 1, "cannot read the planets' term table absent.det"},
        Case{{"--planet-modes", "modes.det"}, one_object, 1, "it holds 1 objects for 2 planets"},
        Case{{"--planet-modes", "modes.det"}, "5 z 1 0 0 0.048\n", 1, "line 1: a phase in degrees expected"},
        Case{{"--planet-modes", "modes.det", "--planet-objects", "5,9"},
             frozen_table,
             1,
             "object 9 has no terms"},
        Case{{"--planet-modes", "modes.det", "--planet-objects", "5"},
             frozen_table,
             1,
             "names 1 objects for 2"},
        Case{{"--planet-objects", "5,6"}, "", 2, "--planet-objects names the objects of a --planet-modes"},
        Case{{"--planet-modes", "laplace-lagrange", "--planet-objects", "5,x"}, "", 2, "object numbers"}}) {
    suite_test::ScratchDir work;
    work.write("driftcurve.ent", std::string(input_head) + steps);
    if (!c.table.empty()) work.write("modes.det", c.table);
    const auto run = suite_test::run_tool_with_args("driftcurve", work, c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(work.exists("driftcurve.sal")) << c.message;
  }
  suite_test::ScratchDir work;
  work.write("pullslope.ent", input_head);
  const auto run = suite_test::run_tool_with_args("pullslope", work, {"--at", "100"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("--at sets the time of the planets on --planet-modes"), std::string::npos)
      << run.err;
}

}  // namespace
