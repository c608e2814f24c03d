// driftcurve's step loop asks its PlanetSource for the planets' rings at the
// time of every evaluation: once per Euler step at the step's time, and at
// every stage of an adaptive step at the stage's time (from the start to the
// last output time). With the fixed planets the lines are those of the
// whole run (the fixture tests check those bytes).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "program_runner.hpp"
#include "secular/driftcurve_run.hpp"
#include "secular/planet_source.hpp"
#include "text/text_layer.hpp"

namespace {

using namespace secular;

// The fixed planets, noting the time of each request.
class NotedPlanets final : public PlanetSource {
 public:
  NotedPlanets(const PlanetTable& planets, double central_mass) : fixed_(planets, central_mass, 400) {}
  PlanetRings rings() const override { return fixed_.rings(); }
  void place(double t, OrbitSamples& samples) override {
    times.push_back(t);
    fixed_.place(t, samples);
  }
  std::vector<double> times;

 private:
  FixedPlanets fixed_;
};

DriftcurveInput pallas_under_jupiter(int nsteps) {
  DriftcurveInput in;
  in.central_mass = 1.0;
  in.body = BodyElements{2.7724, 0.2303, 34.84, 173.08, 123.2};
  in.planets.count = 1;
  in.planets.orbit[0] = SecularOrbit{5.2026, 0.0484, 0.0228, 1.7536, 0.2570};
  in.planets.mass[0] = 9.54786e-4;
  in.dt = 100.0;
  in.nsteps = nsteps;
  return in;
}

// Runs the loop into driftcurve.sal of a scratch directory; returns the lines.
std::string run_loop(const DriftcurveInput& in, const AccuracyOptions& options, NotedPlanets& planets) {
  suite_test::ScratchDir work;
  const std::string file = (work.path() / "driftcurve.sal").string();
  text_layer::TextLayer io(text_layer::Dialect::compact);
  auto samples = std::make_unique<OrbitSamples>();
  io.open_append(1, file);
  RunProgress silent;
  run_drift_steps(io, in, planets, *samples, options, silent);
  io.close_unit(1);
  return work.read("driftcurve.sal");
}

TEST(DriftPlanetSource, EulerAsksOncePerStepAtTheStepsTime) {
  const DriftcurveInput in = pallas_under_jupiter(3);
  NotedPlanets planets(in.planets, in.central_mass);
  const std::string lines = run_loop(in, AccuracyOptions{}, planets);
  EXPECT_EQ(planets.times, (std::vector<double>{0.0, 100.0, 200.0}));
  EXPECT_EQ(lines.size(), 3u * 132u);  // 131 columns and the line end
}

TEST(DriftPlanetSource, AdaptiveStagesAskAtTheirOwnTimes) {
  const DriftcurveInput in = pallas_under_jupiter(3);
  NotedPlanets planets(in.planets, in.central_mass);
  AccuracyOptions options;
  options.integrator = find_embedded_pair("dopri5");
  options.tol = 1e-6;
  run_loop(in, options, planets);
  ASSERT_GT(planets.times.size(), 6u);
  EXPECT_EQ(planets.times.front(), 0.0);
  bool inside = false;
  for (double t : planets.times) {
    EXPECT_GE(t, 0.0);
    if (t > 0.0 && t < 100.0) inside = true;
  }
  EXPECT_TRUE(inside) << "no stage between the output times";
  EXPECT_EQ(planets.times.back(), 200.0);  // the line at the last output time is evaluated there
}

}  // namespace
