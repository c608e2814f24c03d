// driftcurve and pullslope with the planets on secular modes, run as a
// researcher runs them: a term table in properfreq's form whose every planet
// has one term of zero frequency holding its input elements gives the
// fixed-planet files byte for byte (Euler and dopri5; pullslope at any
// --at); laplace-lagrange moves the planets; properfreq's table of a history
// of the planets, as it stands, drives the run as their modes do; a table
// that cannot serve is refused before the output file is touched.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "program_runner.hpp"
#include "secular/laplace_lagrange_modes.hpp"
#include "secular/planet_modes.hpp"
#include "secular/secular_constants.hpp"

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

// The close-approach flag follows the planet: a planet whose two terms take
// its e from 0 to 0.5 and back every 1296 years brings its perihelion from
// 5 AU to 2.5 AU, across the body's ring at 3 AU (Hill radius 0.35 AU): the
// flag is set on the lines where e is above about 0.33 (t = 300 to 900
// years) and nowhere under the planet held at t = 0.
TEST(PlanetModesProgram, TheCloseApproachFlagFollowsThePlanet) {
  const std::string input =
      "m\n1.0\nb\n3.0 0.01 1.0 10.0 20.0\nn\n1\np\n5.0 0.0 0.5 0.0 0.0 1e-3\ns\n100.0 14\n";
  const std::string table = "5 z 1 0 0 0.25 0\n5 z 2 1000 0 0.25 180\n5 zeta 1 0 0 0.5 0\n";
  std::string flags[2];
  for (int moving = 0; moving < 2; ++moving) {
    suite_test::ScratchDir work;
    work.write("driftcurve.ent", input);
    work.write("modes.det", table);
    const auto run = suite_test::run_tool_with_args(
        "driftcurve", work,
        moving ? std::vector<std::string>{"--planet-modes", "modes.det"} : std::vector<std::string>{});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string file = work.read("driftcurve.sal");
    ASSERT_EQ(file.size(), 14u * 132u);
    for (std::size_t k = 0; k < 14; ++k) flags[moving] += file.substr(k * 132 + 130, 1);
  }
  EXPECT_EQ(flags[0], "00000000000000");
  EXPECT_EQ(flags[1], "00011111110000");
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
        Case{{"--planet-modes", "modes.det"},
             "5 z 1 0 0 1.5 0\n5 zeta 1 0 0 1 0\n6 z 1 0 0 0.05 0\n",
             1,
             "planet 1 on its modes at t = 0 years cannot be sampled"},
        Case{{"--planet-modes", "laplace-lagrange", "--check"}, "", 2, "conserved only under fixed planets"},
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

// The whole path a researcher takes: an orbit history of the planets
// (here written from their first-order modes, 4 Myr, an epoch every 1000
// years), properfreq on it, and its term table as it stands for
// --planet-modes: the run follows the one on the modes themselves.
TEST(PlanetModesProgram, ProperfreqTableOfThePlanetsHistoryDrivesTheRun) {
  using namespace secular;
  const double d = deg_to_rad;
  const SecularOrbit planets[2] = {
      {5.20288700, 0.04838624, 1.30439695 * d, 100.47390909 * d, 14.72847983 * d},
      {9.53667594, 0.05386179, 2.48599187 * d, 113.66242448 * d, 92.59887831 * d}};
  const double mass[2] = {9.54791938e-4, 2.85885980e-4};
  const LaplaceLagrangeModes modes = laplace_lagrange_modes(planets, mass, 2, 1.0);
  std::string history = "  historia de Jupiter y Saturno\n  t  n / obj  a  e  i  nodo  argper  anomed\n";
  char line[160];
  for (int n = 0; n < 4000; ++n) {
    const double t = 1000.0 * n;
    std::snprintf(line, sizeof line, "%14.1f %5d\n", t, 2);
    history += line;
    for (int p = 0; p < 2; ++p) {
      const SecularOrbit o = orbit_on_modes(modes.planets[p], planets[p].a, t);
      double argper = std::fmod((o.P - o.N) / d, 360.0);
      if (argper < 0.0) argper += 360.0;
      double node = std::fmod(o.N / d, 360.0);
      if (node < 0.0) node += 360.0;
      std::snprintf(line, sizeof line, "%6d %10.6f %14.11f %14.10f %14.9f %14.9f %12.8f\n", 5 + p, o.a, o.e,
                    o.i / d, node, argper, 0.0);
      history += line;
    }
  }
  suite_test::ScratchDir work;
  work.write("orbitas.sal", history);
  const auto analysis = suite_test::run_tool("properfreq", work);
  ASSERT_EQ(analysis.status, 0) << analysis.err;
  const std::string steps_long = "paso (anios) y numero de pasos\n5000.0 30\n";
  const std::vector<std::string> method = {"--integrator", "dop853", "--tol", "1e-8"};
  auto with = [&method](std::vector<std::string> args) {
    args.insert(args.begin(), method.begin(), method.end());
    return args;
  };
  work.write("driftcurve.ent", std::string(input_head) + steps_long);
  const auto table_run =
      suite_test::run_tool_with_args("driftcurve", work, with({"--planet-modes", "properfreq.det"}));
  ASSERT_EQ(table_run.status, 0) << table_run.err;
  const std::string from_table = work.read("driftcurve.sal");
  suite_test::ScratchDir direct;
  direct.write("driftcurve.ent", std::string(input_head) + steps_long);
  ASSERT_EQ(suite_test::run_tool_with_args("driftcurve", direct, with({"--planet-modes", "laplace-lagrange"}))
                .status,
            0);
  const std::string from_modes = direct.read("driftcurve.sal");
  suite_test::ScratchDir fixed;
  fixed.write("driftcurve.ent", std::string(input_head) + steps_long);
  ASSERT_EQ(suite_test::run_tool_with_args("driftcurve", fixed, method).status, 0);
  const std::string from_fixed = fixed.read("driftcurve.sal");
  ASSERT_EQ(from_table.size(), from_modes.size());
  ASSERT_EQ(from_table.size(), 30u * 132u);
  // e (columns 18-26) and i (27-35) over 150 kyr: the table's run within a
  // unit of the last printed digit of the modes' run, the fixed planets' run
  // far off.
  double worst = 0.0, worst_fixed = 0.0;
  for (std::size_t k = 0; k < 30; ++k)
    for (std::size_t column : {17u, 26u}) {
      const double a = std::stod(from_table.substr(k * 132 + column, 9));
      const double b = std::stod(from_modes.substr(k * 132 + column, 9));
      const double c = std::stod(from_fixed.substr(k * 132 + column, 9));
      worst = std::max(worst, std::fabs(a - b));
      worst_fixed = std::max(worst_fixed, std::fabs(c - b));
    }
  EXPECT_LE(worst, 1.01e-4);
  EXPECT_GT(worst_fixed, 3e-3);
}

}  // namespace
