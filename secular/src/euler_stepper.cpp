// The program's own method: explicit Euler steps of e, i, N and P with the
// rates of the step before, N and P wrapped once per step.
#include <cmath>
#include <string>
#include <utility>

#include "drift_steppers.hpp"
#include "secular/central_slopes.hpp"
#include "secular/coincidence.hpp"
#include "secular/driftcurve_run.hpp"
#include "secular/level_map.hpp"
#include "secular/orbit_sampling.hpp"
#include "secular/sampling_report.hpp"
#include "secular/secular_constants.hpp"
#include "secular/step_team.hpp"
#include "text/text_error.hpp"

namespace secular {

namespace {

constexpr int ns = drift_samples_per_orbit;

// The integrated state: a fixed, e and i free, N and P in degrees with one
// wrap correction per step.
struct BodyState {
  double a, e, i, N, P;
};

double wrap_once(double angle) {
  if (angle >= 360.0) angle = angle - 360.0;
  if (angle < 0.0) angle = angle + 360.0;
  return angle;
}

// One explicit Euler step, each element on its own; order fixed: see EXACTNESS.
void euler_step(BodyState& s, const SecularRates& r, double dt) {
  s.e = s.e + r.de * dt;
  s.i = s.i + r.di * dt;
  s.N = wrap_once(s.N + r.dN * dt);
  s.P = wrap_once(s.P + r.dP * dt);
}

SecularOrbit nominal_orbit(const BodyState& s) {
  return SecularOrbit{s.a, s.e, s.i * deg_to_rad, s.N * deg_to_rad, s.P * deg_to_rad};
}

// The body and its four copies sampled into their slots as the watched
// potential sums them; a refusal is met copy after copy, in order, and names
// the step and the time. Returns the encounter flag.
int sample_and_sum(const SecularOrbit& nominal, long step, double t, const PlanetRings& planets,
                   OrbitSamples& samples, CopyPlanetTable& R, StepTeam& team) {
  const auto copies = displace_body(nominal);
  int flag = 0;
  if (sample_and_watch_potential_on(copies, samples, planets.mass, planets.np, ns, planets.hill_radius, R, flag,
                                    team))
    return flag;
  const std::string context = step_context(step, t);
  for (int c = 0; c < body_copies; ++c)
    sample_or_refuse(copies[c], body_slot + c, ns, samples, context, body_copy_name(c));
  // Sampled alone after all (the sum's sampling failed for want of memory,
  // say): the sum over the rings now in place.
  return secular_potential_watched(samples, planets.mass, planets.np, ns, planets.hill_radius, R);
}

// The rates of the step before are applied in this step's Euler step: rates
// that are not finite numbers stop the run here, with the reason where the
// rate equations are singular (e = 0 or sin i = 0; the first line keeps its
// non-finite rates, as written).
void refuse_non_finite_rates(const SecularRates& r, const SecularOrbit& before, long step, double t) {
  if (std::isfinite(r.de) && std::isfinite(r.di) && std::isfinite(r.dN) && std::isfinite(r.dP)) return;
  std::string why;
  if (before.e == 0.0) why = "e = 0";
  if (std::sin(before.i) == 0.0) why += std::string(why.empty() ? "" : " and at ") + "sin i = 0";
  std::string text = step_context(step, t) + "the rates of step " + number_text(step - 1) +
                     " are not finite numbers";
  if (!why.empty()) text += ": the rate equations are singular at " + why;
  text += " (e = " + number_text(before.e) + ", i = " + number_text(before.i / deg_to_rad) + " deg)";
  throw text_layer::ProgramError(text);
}

class EulerStepper final : public DriftStepper {
 public:
  EulerStepper(const DriftcurveInput& input, PlanetSource& planets, OrbitSamples& samples, bool central_slopes,
               BeforeEvaluation before)
      : before_(std::move(before)),
        planets_(planets),
        samples_(samples),
        central_slopes_(central_slopes),
        central_mass_(input.central_mass),
        dt_(input.dt),
        body_{input.body.a, input.body.e, input.body.i, input.body.N, input.body.P},
        // The double sums of the steps (one pass of five rings, two with
        // central slopes) run on a team kept for the run.
        team_(threads_for_step(static_cast<long>(body_copies) * planets.rings().np * ns * ns,
                               default_sum_threads())) {}

  DriftLine line_at(double t, long step) override {
    if (step > 1) refuse_non_finite_rates(rates_, previous_, step, t);
    euler_step(body_, rates_, dt_);
    const SecularOrbit nominal = nominal_orbit(body_);
    before_();
    planets_.place(t, samples_);
    const PlanetRings planets = planets_.rings();
    const int np = planets.np;
    int flag = 0;
    PotentialSlopes slopes;
    if (central_slopes_) {
      const CentralSteps steps = central_steps(nominal);
      CentralTables tables;
      flag = evaluate_central(central_copies(nominal, steps), central_copy_name, planets.mass, np, ns,
                              planets.hill_radius, step_context(step, t), samples_, tables, &team_);
      R_ = tables.plus;
      slopes = central_slopes(tables, steps, np);
    } else {
      flag = sample_and_sum(nominal, step, t, planets, samples_, R_, team_);
      refuse_non_finite_potential(R_, body_copies, np, samples_, body_slot, first_planet_slot, ns,
                                  step_context(step, t));
      slopes = potential_slopes(R_, np);
    }
    double r_total = 0.0;
    for (int p = 0; p < np; ++p) r_total += R_[0][p];
    rates_ = secular_rates(slopes, nominal.a, nominal.e, nominal.i, central_mass_, drift_days_per_unit);
    previous_ = nominal;
    return DriftLine{body_.a, body_.e,   body_.i, body_.N, body_.P,
                     rates_,  r_total, flag,    kozai_constant(nominal.e, nominal.i)};
  }

  std::string_view advice() const override {
    return "a smaller dt or --integrator dopri5 would follow the trajectory more closely";
  }

 private:
  BeforeEvaluation before_;
  PlanetSource& planets_;
  OrbitSamples& samples_;
  bool central_slopes_;
  double central_mass_, dt_;
  BodyState body_;
  SecularRates rates_{};  // 0 before the first step: only the wraps act then
  SecularOrbit previous_{};
  CopyPlanetTable R_{};
  StepTeam team_;
};

}  // namespace

std::unique_ptr<DriftStepper> make_euler_stepper(const DriftcurveInput& input, PlanetSource& planets,
                                                 OrbitSamples& samples, bool central_slopes,
                                                 BeforeEvaluation before) {
  return std::make_unique<EulerStepper>(input, planets, samples, central_slopes, std::move(before));
}

}  // namespace secular
