// The two steppers of driftcurve's step loop. Each gives the values of the
// line at output time t of step `step` (from 1; step 1 is the start, t = 0);
// the loop calls them in order of the steps.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "secular/disturbing_function.hpp"
#include "secular/embedded_runge_kutta.hpp"
#include "secular/orbit_samples.hpp"
#include "secular/planet_source.hpp"
#include "secular/secular_input.hpp"

namespace secular {

// A line's values: the elements (angles in degrees), the rates, R_tot, the
// close-approach flag, and the Kozai constant of the state for --check.
struct DriftLine {
  double a, e, i, N, P;
  SecularRates rates;
  double r_total;
  int flag;
  double kozai;
};

class DriftStepper {
 public:
  virtual ~DriftStepper() = default;
  virtual DriftLine line_at(double t, long step) = 0;
  // What --check advises when the trajectory drifts.
  virtual std::string_view advice() const = 0;
};

// Called on the run's thread before every evaluation of the motion (the
// lines already written are then written out if they have waited).
using BeforeEvaluation = std::function<void()>;

std::unique_ptr<DriftStepper> make_euler_stepper(const DriftcurveInput& input, PlanetSource& planets,
                                                 OrbitSamples& samples, bool central_slopes,
                                                 BeforeEvaluation before);
std::unique_ptr<DriftStepper> make_adaptive_stepper(const DriftcurveInput& input, PlanetSource& planets,
                                                    OrbitSamples& samples, const EmbeddedPair& pair, double tol,
                                                    BeforeEvaluation before, bool exact_slopes = false);

// "step 3 (t = 200 years): ", the head of a refusal inside the step loop.
std::string step_context(long step, double t);

}  // namespace secular
