// An error-controlled pair in k, h, q, p with central slopes (or the exact
// gradient of the ring average, ring_gradient.hpp): the steps go
// as far as the tolerance allows and the lines at the output times are
// interpolated, each with the rates, R and flag of its own state.
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "drift_steppers.hpp"
#include "secular/driftcurve_run.hpp"
#include "secular/level_map.hpp"
#include "secular/nonsingular_elements.hpp"
#include "secular/ring_gradient.hpp"
#include "secular/sampling_report.hpp"
#include "secular/secular_constants.hpp"
#include "secular/step_team.hpp"
#include "text/text_error.hpp"

namespace secular {

namespace {

// An angle in degrees brought into [0, 360).
double degrees_0_360(double radians) {
  double d = std::fmod(radians / deg_to_rad, 360.0);
  if (d < 0.0) d += 360.0;
  return d >= 360.0 ? 0.0 : d;
}

// Why the integrator stopped, after its name.
std::string fault_words(const IntegrationFault& fault, double tol) {
  const std::string cannot = " cannot meet the tolerance " + number_text(tol);
  switch (fault.reason) {
    case IntegrationFault::Reason::step_too_small: return cannot + ": its step fell below 1e-10 of dt";
    case IntegrationFault::Reason::step_limit:
      return cannot + ": " + number_text(max_steps_per_output) + " steps did not reach the output time";
    case IntegrationFault::Reason::step_below_time_rounding:
      return cannot + ": its step is below the rounding of t";
    case IntegrationFault::Reason::non_finite: break;
  }
  return " met a rate that is not a finite number";
}

class AdaptiveStepper final : public DriftStepper {
 public:
  AdaptiveStepper(const DriftcurveInput& input, PlanetSource& planets, OrbitSamples& samples,
                  const EmbeddedPair& pair, double tol, BeforeEvaluation before, bool exact_slopes)
      : before_(std::move(before)),
        planets_(planets),
        exact_slopes_(exact_slopes),
        samples_(samples),
        pair_(pair),
        tol_(tol),
        central_mass_(input.central_mass),
        dt_(input.dt),
        a_(input.body.a),
        shown_{a_, input.body.e, input.body.i * deg_to_rad, input.body.N * deg_to_rad,
               input.body.P * deg_to_rad},
        y0_(to_nonsingular(shown_.e, shown_.i, shown_.N, shown_.P)),
        team_(threads_for_step(static_cast<long>(body_copies) * planets.rings().np * planets.rings().ns *
                                   planets.rings().ns,
                               default_sum_threads())),
        integrator_(pair, tol,
                    OdeRatesAt([this](double t, const NonsingularState& y) { return evaluate_stage(t, y); })) {}

  DriftLine line_at(double t, long step) override {
    context_ = step_context(step, t);
    try {
      if (step == 1) {
        evaluate(t, y0_);
        const NonsingularEvaluation at_start = last_;
        integrator_.start(t, y0_, at_start.rates, dt_);
        last_ = at_start;
        last_y_ = y0_;
        last_t_ = t;
      } else {
        integrator_.advance_to(t);
        if (integrator_.state() != last_y_ || t != last_t_) evaluate(t, integrator_.state());
        shown_ = from_nonsingular(a_, integrator_.state(), shown_.N, shown_.P);
      }
    } catch (const IntegrationFault& fault) {
      if (!stage_refusal_.empty()) throw text_layer::ProgramError(stage_refusal_);
      throw text_layer::ProgramError(context_ + "the integrator " + std::string(pair_.name) + fault_words(fault, tol_) +
                                     " at t = " + number_text(fault.t) + " years");
    }
    const NonsingularState& y = step == 1 ? y0_ : integrator_.state();
    const SecularRates rates = element_rates(y, last_.rates);
    return DriftLine{a_,    shown_.e,       shown_.i / deg_to_rad, degrees_0_360(shown_.N), degrees_0_360(shown_.P),
                     rates, last_.r_total, last_.flag,            kozai_constant(shown_.e, shown_.i)};
  }

  std::string_view advice() const override { return "a smaller --tol would follow the trajectory more closely"; }

 private:
  // One evaluation at (t, y), kept so that a line takes R and the flag of
  // its own state.
  const NonsingularState& evaluate(double t, const NonsingularState& y) {
    before_();
    planets_.place(t, samples_);
    const PlanetRings rings = planets_.rings();
    last_ = exact_slopes_
                ? evaluate_nonsingular_exact(a_, y, central_mass_, drift_days_per_unit, rings, samples_, team_)
                : evaluate_nonsingular(a_, y, central_mass_, drift_days_per_unit, rings, samples_, context_, &team_);
    last_y_ = y;
    last_t_ = t;
    return last_.rates;
  }

  // Inside a step, a stage the kernel cannot sample (a trial step carrying e
  // to 1) fails the step, which is then retried shorter; only if the
  // trajectory itself goes there does the refusal stop the run.
  NonsingularState evaluate_stage(double t, const NonsingularState& y) {
    try {
      stage_refusal_.clear();
      return evaluate(t, y);
    } catch (const text_layer::ProgramError& refusal) {
      stage_refusal_ = refusal.what();
      const double nan = std::numeric_limits<double>::quiet_NaN();
      return NonsingularState{nan, nan, nan, nan};
    }
  }

  BeforeEvaluation before_;
  PlanetSource& planets_;
  bool exact_slopes_;
  OrbitSamples& samples_;
  const EmbeddedPair& pair_;
  double tol_, central_mass_, dt_, a_;
  SecularOrbit shown_;  // the orbit of the last line; its N and P stand where e or i is 0
  NonsingularState y0_;
  StepTeam team_;  // the double sums of every evaluation
  std::string context_;
  std::string stage_refusal_;
  NonsingularEvaluation last_;
  NonsingularState last_y_{};
  double last_t_ = 0.0;
  AdaptiveIntegrator integrator_;
};

}  // namespace

std::unique_ptr<DriftStepper> make_adaptive_stepper(const DriftcurveInput& input, PlanetSource& planets,
                                                    OrbitSamples& samples, const EmbeddedPair& pair,
                                                    double tol, BeforeEvaluation before, bool exact_slopes) {
  return std::make_unique<AdaptiveStepper>(input, planets, samples, pair, tol, std::move(before), exact_slopes);
}

}  // namespace secular
