#include "driftcurve_accuracy.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "secular/level_map.hpp"
#include "secular/nonsingular_elements.hpp"
#include "secular/sampling_report.hpp"
#include "secular/secular_constants.hpp"
#include "text/program.hpp"
#include "text/text_error.hpp"

namespace programs {

using namespace secular;

namespace {

std::string short_number(double v) {
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 2);
  (void)ec;
  return std::string(buf, end);
}

// An angle in degrees brought into [0, 360).
double degrees_0_360(double radians) {
  double d = std::fmod(radians / deg_to_rad, 360.0);
  if (d < 0.0) d += 360.0;
  return d >= 360.0 ? 0.0 : d;
}

}  // namespace

std::string step_context(long step, double t) {
  return "step " + number_text(step) + " (t = " + number_text(t) + " years): ";
}

void warn_on_drift(text_layer::TextLayer& io, DriftMonitor& monitor, long step, double t, double r_total,
                   double kozai, std::string_view advice) {
  const DriftReport report = observe_drift(monitor, r_total, kozai);
  if (report.quantity == DriftQuantity::none) return;
  const char* what = report.quantity == DriftQuantity::potential ? "the averaged disturbing function"
                                                                 : "the Kozai constant sqrt(1 - e^2) cos i";
  clear_progress_line();
  text_layer::print_note(io, "driftcurve",
                         "warning: " + step_context(step, t) + what + " has drifted by " +
                             short_number(report.drift) + " relative to its start (threshold " +
                             short_number(monitor.threshold) + "); " + std::string(advice));
}

void run_error_controlled(text_layer::TextLayer& io, const DriftcurveSetup& run,
                          const AccuracyOptions& options) {
  const PlanetTable& planets = *run.planets;
  const int np = planets.used();
  const PlanetRings rings{planets.mass.data(), np, run.samples_per_orbit, run.hill_radius};
  const double a = run.body.a;

  // The last evaluation, so that a line takes R and the flag of its own state.
  NonsingularState last_y{};
  NonsingularEvaluation last;
  std::string context;
  auto evaluate = [&](const NonsingularState& y) {
    last = evaluate_nonsingular(a, y, run.central_mass, run.days_per_unit, rings, *run.samples, context);
    last_y = y;
    return last.rates;
  };
  // Inside a step, a stage the kernel cannot sample (a trial step carrying e
  // to 1) fails the step, which is then retried shorter; only if the
  // trajectory itself goes there does the refusal stop the run.
  std::string stage_refusal;
  auto evaluate_stage = [&](const NonsingularState& y) {
    try {
      stage_refusal.clear();
      return evaluate(y);
    } catch (const text_layer::ProgramError& refusal) {
      stage_refusal = refusal.what();
      const double nan = std::numeric_limits<double>::quiet_NaN();
      return NonsingularState{nan, nan, nan, nan};
    }
  };
  AdaptiveIntegrator integrator(*options.integrator, options.tol, evaluate_stage);

  DriftMonitor monitor{options.check_threshold, circular_coplanar(planets.orbit.data(), np)};
  const std::string advice = "a smaller --tol would follow the trajectory more closely";
  const BodyElements& b = run.body;
  SecularOrbit shown{a, b.e, b.i * deg_to_rad, b.N * deg_to_rad, b.P * deg_to_rad};
  const NonsingularState y0 = to_nonsingular(shown.e, shown.i, shown.N, shown.P);
  double t = -run.dt;
  for (std::int64_t step = 1; step <= run.nsteps; ++step) {
    t = t + run.dt;
    context = step_context(step, t);
    try {
      if (step == 1) {
        evaluate(y0);
        const NonsingularEvaluation at_start = last;
        integrator.start(t, y0, at_start.rates, run.dt);
        last = at_start;
        last_y = y0;
      } else {
        integrator.advance_to(t);
        if (integrator.state() != last_y) evaluate(integrator.state());
        shown = from_nonsingular(a, integrator.state(), shown.N, shown.P);
      }
    } catch (const IntegrationFault& fault) {
      if (!stage_refusal.empty()) throw text_layer::ProgramError(stage_refusal);
      throw text_layer::ProgramError(step_context(step, t) + "the integrator " +
                                     std::string(options.integrator->name) +
                                     (fault.reason == IntegrationFault::Reason::step_too_small
                                          ? " cannot meet the tolerance " + number_text(options.tol) +
                                                ": its step fell below 1e-10 of dt"
                                          : " met a rate that is not a finite number") +
                                     " at t = " + number_text(fault.t) + " years");
    }
    const NonsingularState& y = step == 1 ? y0 : integrator.state();
    const SecularRates rates = element_rates(y, last.rates);
    io.write_fields(1, *run.line,
                    {t, a, shown.e, shown.i / deg_to_rad, degrees_0_360(shown.N), degrees_0_360(shown.P),
                     rates.de, rates.di, rates.dN, rates.dP, last.r_total, last.flag});
    if (options.check)
      warn_on_drift(io, monitor, step, t, last.r_total, kozai_constant(shown.e, shown.i), advice);
    run.progress->advance(step);
  }
}

}  // namespace programs
