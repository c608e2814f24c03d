// driftcurve's run: the secular evolution of one small body, one line per
// output time in driftcurve.sal. One step loop serves both steppers: the
// program's explicit Euler steps of e, i, N and P, or an error-controlled
// pair in k, h, q, p that writes the same lines at the same output times.
// The loop owns the time, the output line, the conservation watch of
// --check and the progress; the stepper gives the line's values at each
// output time, and the planets' rings come from a PlanetSource.
//
// Cost per Euler step: five body rings and 5 np Ns^2 inverse distances (ten
// rings and twice that with central slopes); per adaptive step six (dopri5)
// or three (bs32) evaluations of ten rings each, however many output times
// the step spans.
#pragma once

#include "secular/accuracy_options.hpp"
#include "secular/orbit_samples.hpp"
#include "secular/planet_source.hpp"
#include "secular/run_progress.hpp"
#include "secular/secular_input.hpp"
#include "text/text_layer.hpp"

namespace secular {

inline constexpr int drift_samples_per_orbit = 400;
inline constexpr double drift_days_per_unit = 365.25;  // rates per year

// The whole run: reads driftcurve.ent, samples the fixed planets, appends
// the lines to driftcurve.sal and closes it. Raises the text layer's errors
// and ProgramError refusals ("step 3 (t = 200 years): ...").
void run_driftcurve(text_layer::TextLayer& io, const AccuracyOptions& options, RunProgress& progress);

// The step loop alone, writing to unit 1 (open), with the planets' rings
// from `planets` in `samples` (the body's slots are the loop's).
void run_drift_steps(text_layer::TextLayer& io, const DriftcurveInput& input, PlanetSource& planets,
                     OrbitSamples& samples, const AccuracyOptions& options, RunProgress& progress);

}  // namespace secular
