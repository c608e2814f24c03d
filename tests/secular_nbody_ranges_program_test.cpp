// driftcurve with the planets on the modes that properfreq measures on an
// N-body history of the giant planets (tests/fixtures/proper/nbody, written
// by the project's Wisdom-Holman test integrator from the same start as the
// asteroids' histories there): the smallest and largest e and i of Vesta
// and Iris over 200 kyr against their own N-body histories, within 0.015 and
// 0.4 degrees; with the planets held on their t = 0 orbits the same runs
// miss e by several times as much, and i by more than a degree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "program_runner.hpp"

namespace {

constexpr double span_years = 200000.0;

struct Record {
  double a, e, i, node, argper;
};

// The records of every object over the first span_years of a history.
std::map<long, std::vector<Record>> read_history(const std::string& fixture) {
  std::istringstream in(suite_test::read_file(suite_test::fixture_path(fixture)));
  std::string line;
  std::getline(in, line);
  std::getline(in, line);
  std::map<long, std::vector<Record>> out;
  double t = 0.0;
  long count = 0;
  while (in >> t >> count) {
    for (long k = 0; k < count; ++k) {
      long object = 0;
      double M = 0.0;
      Record r{};
      in >> object >> r.a >> r.e >> r.i >> r.node >> r.argper >> M;
      if (t <= span_years) out[object].push_back(r);
    }
  }
  return out;
}

struct Range {
  double e_min = 1e9, e_max = -1e9, i_min = 1e9, i_max = -1e9;
  void add(double e, double i) {
    e_min = std::min(e_min, e);
    e_max = std::max(e_max, e);
    i_min = std::min(i_min, i);
    i_max = std::max(i_max, i);
  }
  double e_miss(const Range& o) const {
    return std::max(std::fabs(e_min - o.e_min), std::fabs(e_max - o.e_max));
  }
  double i_miss(const Range& o) const {
    return std::max(std::fabs(i_min - o.i_min), std::fabs(i_max - o.i_max));
  }
};

std::string number(double v) {
  std::ostringstream s;
  s.precision(17);
  s << v;
  return s.str();
}

TEST(NbodyRanges, PlanetsOnTheirMeasuredModesGiveTheNbodyRangesOfEAndI) {
  suite_test::ScratchDir planets_dir;
  planets_dir.copy_fixture("proper/nbody/giant_planets.sal", "orbitas.sal");
  ASSERT_EQ(suite_test::run_tool("properfreq", planets_dir).status, 0);
  const std::string table = planets_dir.read("properfreq.det");
  // The planets' mean a from properfreq.sal, their t = 0 elements from the history.
  std::map<long, double> a_mean;
  std::istringstream sal(planets_dir.read("properfreq.sal"));
  for (std::string line; std::getline(sal, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    long object = 0;
    double a = 0.0;
    fields >> object >> a;
    a_mean[object] = a;
  }
  const auto giants = read_history("proper/nbody/giant_planets.sal");
  const double mass[4] = {0.000954786104043, 0.000285583733151, 0.0000437273164546, 0.0000517759138449};
  std::string planet_lines;
  for (int p = 0; p < 4; ++p) {
    const Record& r = giants.at(4005 + p).front();
    planet_lines += number(a_mean.at(4005 + p)) + " " + number(r.e) + " " + number(r.i) + " " +
                    number(r.node) + " " + number(std::fmod(r.node + r.argper, 360.0)) + " " +
                    number(mass[p]) + "\n";
  }
  struct Body {
    long object;
    const char* history;
  };
  for (const Body& body : {Body{4, "proper/nbody/belt_pallas_juno_vesta.sal"},
                           Body{7, "proper/nbody/belt_ceres_hygiea_iris.sal"}}) {
    const std::vector<Record> records = read_history(body.history).at(body.object);
    Range nbody;
    double a = 0.0;
    for (const Record& r : records) {
      nbody.add(r.e, r.i);
      a += r.a;
    }
    a /= records.size();
    const Record& start = records.front();
    const std::string input = "masa central\n1.00000597682\ncuerpo\n" + number(a) + " " + number(start.e) +
                              " " + number(start.i) + " " + number(start.node) + " " +
                              number(std::fmod(start.node + start.argper, 360.0)) + "\nplanetas\n4\n\n" +
                              planet_lines + "paso\n1000.0 201\n";
    Range ranges[2];
    for (int moving = 0; moving < 2; ++moving) {
      suite_test::ScratchDir work;
      work.write("driftcurve.ent", input);
      work.write("planets.det", table);
      std::vector<std::string> args = {"--integrator", "dop853", "--tol", "1e-6"};
      if (moving) args.insert(args.end(), {"--planet-modes", "planets.det"});
      const auto run = suite_test::run_tool_with_args("driftcurve", work, args);
      ASSERT_EQ(run.status, 0) << run.err;
      std::istringstream lines(work.read("driftcurve.sal"));
      for (std::string line; std::getline(lines, line);)
        ranges[moving].add(std::stod(line.substr(17, 9)), std::stod(line.substr(26, 9)));
    }
    EXPECT_LT(ranges[1].e_miss(nbody), 0.015) << body.object;
    EXPECT_LT(ranges[1].i_miss(nbody), 0.4) << body.object;
    EXPECT_GT(ranges[0].e_miss(nbody), 4.0 * ranges[1].e_miss(nbody)) << body.object;
    EXPECT_GT(ranges[0].i_miss(nbody), 1.0) << body.object;
  }
}

}  // namespace
