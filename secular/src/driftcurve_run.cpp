#include "secular/driftcurve_run.hpp"

#include <charconv>
#include <memory>
#include <string>
#include <string_view>

#include "drift_steppers.hpp"
#include "secular/drift_monitor.hpp"
#include "secular/planet_modes_source.hpp"
#include "secular/sampling_report.hpp"
#include "text/program.hpp"

namespace secular {

namespace {

std::string short_number(double v) {
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 2);
  (void)ec;
  return std::string(buf, end);
}

// After a line: feeds the monitor and, the first time a conserved quantity
// has drifted beyond the threshold, writes one warning on standard error
// naming the step and `advice`.
void warn_on_drift(text_layer::TextLayer& io, DriftMonitor& monitor, long step, double t, double r_total,
                   double kozai, std::string_view advice, RunProgress& progress) {
  const DriftReport report = observe_drift(monitor, r_total, kozai);
  if (report.quantity == DriftQuantity::none) return;
  const char* what = report.quantity == DriftQuantity::potential ? "the averaged disturbing function"
                                                                 : "the Kozai constant sqrt(1 - e^2) cos i";
  progress.clear();
  text_layer::print_note(io, "driftcurve",
                         "warning: " + step_context(step, t) + what + " has drifted by " +
                             short_number(report.drift) + " relative to its start (threshold " +
                             short_number(monitor.threshold) + "); " + std::string(advice));
}

}  // namespace

std::string step_context(long step, double t) {
  return "step " + number_text(step) + " (t = " + number_text(t) + " years): ";
}

void run_drift_steps(text_layer::TextLayer& io, const DriftcurveInput& input, PlanetSource& planets,
                     OrbitSamples& samples, const AccuracyOptions& options, RunProgress& progress) {
  // A finished line is written out once it has waited a second, also while
  // an adaptive run takes many steps to the next one.
  BeforeEvaluation write_out_waiting = [&io] { io.write_out_waiting(1); };
  const std::unique_ptr<DriftStepper> stepper =
      options.integrator != nullptr
          ? make_adaptive_stepper(input, planets, samples, *options.integrator, options.tol, write_out_waiting,
                                  options.exact_slopes)
          : make_euler_stepper(input, planets, samples, options.central_slopes, write_out_waiting);
  static const auto line = text_layer::FieldFormat::parse("(F8.0,5F9.4,5E15.6,I3)");
  DriftMonitor monitor{options.check_threshold,
                       circular_coplanar(input.planets.orbit.data(), input.planets.used())};
  progress.start(input.nsteps);
  double t = -input.dt;
  // A 64-bit counter: the loop passes step 2^31 - 1 when nsteps is the
  // largest count the input can give.
  for (std::int64_t step = 1; step <= input.nsteps; ++step) {
    t = t + input.dt;
    const DriftLine l = stepper->line_at(t, step);
    io.write_fields(1, line,
                    {t, l.a, l.e, l.i, l.N, l.P, l.rates.de, l.rates.di, l.rates.dN, l.rates.dP, l.r_total,
                     l.flag});
    if (options.check) warn_on_drift(io, monitor, step, t, l.r_total, l.kozai, stepper->advice(), progress);
    progress.advance(step);
  }
}

void run_driftcurve(text_layer::TextLayer& io, const AccuracyOptions& options, RunProgress& progress) {
  const DriftcurveInput input = read_driftcurve_input(io, 1, "driftcurve.ent");
  // Fixed planets, or planets on their modes (a table that cannot be used
  // is refused here, before the output file is opened).
  const std::unique_ptr<PlanetSource> planets =
      make_planet_source(options, input.planets, input.central_mass, drift_samples_per_orbit);
  // The tables live for the whole run; nothing is allocated in the step loop.
  auto samples = std::make_unique<OrbitSamples>();
  // The planets' rings before the output file is opened: a planet the kernel
  // refuses leaves driftcurve.sal untouched.
  planets->place(0.0, *samples);
  io.open_append(1, "driftcurve.sal");
  run_drift_steps(io, input, *planets, *samples, options, progress);
  io.close_unit(1);
}

}  // namespace secular
