// driftcurve's accuracy options: the conservation warning of --check and
// the run with an error-controlled integrator in k, h, q, p, which writes
// the same lines at the same output times as the Euler steps.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "accuracy_options.hpp"
#include "progress.hpp"
#include "secular/drift_monitor.hpp"
#include "secular/orbit_samples.hpp"
#include "secular/secular_input.hpp"
#include "text/field_format.hpp"
#include "text/text_layer.hpp"

namespace programs {

// "step 3 (t = 200 years): ", the head of a refusal inside the step loop.
std::string step_context(long step, double t);

// After a line: feeds the monitor and, the first time a conserved quantity
// has drifted beyond the threshold, writes one warning on standard error
// naming the step and `advice`.
void warn_on_drift(text_layer::TextLayer& io, secular::DriftMonitor& monitor, long step, double t,
                   double r_total, double kozai, std::string_view advice);

// What the run has read and set up before its step loop.
struct DriftcurveSetup {
  double central_mass;
  secular::BodyElements body;  // angles in degrees, as read
  const secular::PlanetTable* planets;
  const double* hill_radius;
  secular::OrbitSamples* samples;  // the planets' rings in their slots
  int samples_per_orbit;
  double days_per_unit;
  double dt;
  std::int32_t nsteps;
  const text_layer::FieldFormat* line;
  Progress* progress;
};

// The step loop with options.integrator, writing to unit 1 (open).
void run_error_controlled(text_layer::TextLayer& io, const DriftcurveSetup& run,
                          const AccuracyOptions& options);

}  // namespace programs
