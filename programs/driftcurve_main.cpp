// driftcurve: the secular evolution of one small body under planets on fixed
// orbits, by explicit Euler steps of e, i, node and perihelion with the rates
// of the averaged disturbing function; one line per step in driftcurve.sal.
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "driftcurve_accuracy.hpp"
#include "program_help.hpp"
#include "progress.hpp"
#include "secular/central_slopes.hpp"
#include "secular/coincidence.hpp"
#include "secular/disturbing_function.hpp"
#include "secular/hill_radius.hpp"
#include "secular/level_map.hpp"
#include "secular/orbit_sampling.hpp"
#include "secular/sampling_report.hpp"
#include "secular/secular_constants.hpp"
#include "secular/secular_input.hpp"
#include "text/program.hpp"
#include "thread_runtime.hpp"

namespace {

using namespace secular;

constexpr int samples_per_orbit = 400;
constexpr double days_per_unit = 365.25;  // rates per year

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
int sample_and_sum(const SecularOrbit& nominal, long step, double t, const double* mass, int np,
                   const double* hill, OrbitSamples& samples, CopyPlanetTable& R) {
  const auto copies = displace_body(nominal);
  int flag = 0;
  if (sample_and_watch_potential(copies, samples, mass, np, samples_per_orbit, hill, R, flag)) return flag;
  const std::string context = programs::step_context(step, t);
  for (int c = 0; c < body_copies; ++c)
    sample_or_refuse(copies[c], body_slot + c, samples_per_orbit, samples, context, body_copy_name(c));
  // Sampled alone after all (the sum's sampling failed for want of memory,
  // say): the sum over the rings now in place.
  return secular_potential_watched(samples, mass, np, samples_per_orbit, hill, R);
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
  std::string text = programs::step_context(step, t) + "the rates of step " + number_text(step - 1) +
                     " are not finite numbers";
  if (!why.empty()) text += ": the rate equations are singular at " + why;
  text += " (e = " + number_text(before.e) + ", i = " + number_text(before.i / deg_to_rad) + " deg)";
  throw text_layer::ProgramError(text);
}

}  // namespace

int main(int argc, char** argv) {
  const auto command_line = programs::parse_command_line(programs::driftcurve_help(), argc, argv);
  if (command_line.exit_status) return *command_line.exit_status;
  if (const auto team = programs::size_thread_runtime("driftcurve"); team.exit_status) return *team.exit_status;
  programs::AccuracyOptions accuracy;
  if (const auto status =
          programs::read_accuracy_options(programs::driftcurve_help(), command_line.options, accuracy))
    return *status;
  return text_layer::run_program(
      "driftcurve", text_layer::Dialect::compact, [&accuracy](text_layer::TextLayer& io) {
        io.open_existing(1, "driftcurve.ent");
        const double m0 = read_central_mass(io, 1);
        const BodyElements input = read_body(io, 1);
        PlanetTable planets;
        read_planets(io, 1, max_planets, planets);
        double dt = 0.0;
        std::int32_t nsteps = 0;
        read_steps(io, 1, dt, nsteps);
        io.close_unit(1);

        const int np = planets.used();
        std::array<double, max_planets> hill{};
        for (int p = 0; p < np; ++p) hill[p] = hill_radius(planets.orbit[p].a, planets.mass[p], m0);

        // The tables live for the whole run; nothing is allocated in the step loop.
        auto samples = std::make_unique<OrbitSamples>();
        sample_planets(planets.orbit.data(), np, first_planet_slot, samples_per_orbit, *samples);

        BodyState body{input.a, input.e, input.i, input.N, input.P};
        SecularRates rates{};
        io.open_append(1, "driftcurve.sal");
        static const auto line = text_layer::FieldFormat::parse("(F8.0,5F9.4,5E15.6,I3)");
        programs::Progress progress("driftcurve", "steps", nsteps, programs::Console::silent);
        if (accuracy.integrator != nullptr) {
          programs::run_error_controlled(io,
                                         {m0, input, &planets, hill.data(), samples.get(), samples_per_orbit,
                                          days_per_unit, dt, nsteps, &line, &progress},
                                         accuracy);
          io.close_unit(1);
          return;
        }
        DriftMonitor monitor{accuracy.check_threshold, circular_coplanar(planets.orbit.data(), np)};
        CopyPlanetTable R{};
        double t = -dt;
        // A 64-bit counter: the loop passes step 2^31 - 1 when nsteps is the
        // largest count the input can give.
        SecularOrbit previous{};
        for (std::int64_t step = 1; step <= nsteps; ++step) {
          t = t + dt;
          if (step > 1) refuse_non_finite_rates(rates, previous, step, t);
          euler_step(body, rates, dt);
          const SecularOrbit nominal = nominal_orbit(body);
          std::int32_t flag = 0;
          PotentialSlopes slopes;
          if (accuracy.central_slopes) {
            const CentralSteps steps = central_steps(nominal);
            CentralTables tables;
            flag = evaluate_central(central_copies(nominal, steps), central_copy_name, planets.mass.data(),
                                    np, samples_per_orbit, hill.data(), programs::step_context(step, t),
                                    *samples, tables);
            R = tables.plus;
            slopes = central_slopes(tables, steps, np);
          } else {
            flag = sample_and_sum(nominal, step, t, planets.mass.data(), np, hill.data(), *samples, R);
            refuse_non_finite_potential(R, body_copies, np, *samples, body_slot, first_planet_slot,
                                        samples_per_orbit, programs::step_context(step, t));
            slopes = potential_slopes(R, np);
          }
          double r_total = 0.0;
          for (int p = 0; p < np; ++p) r_total += R[0][p];
          rates = secular_rates(slopes, nominal.a, nominal.e, nominal.i, m0, days_per_unit);
          previous = nominal;
          io.write_fields(1, line,
                          {t, body.a, body.e, body.i, body.N, body.P, rates.de, rates.di, rates.dN, rates.dP,
                           r_total, flag});
          if (accuracy.check)
            programs::warn_on_drift(
                io, monitor, step, t, r_total, kozai_constant(nominal.e, nominal.i),
                "a smaller dt or --integrator dopri5 would follow the trajectory more closely");
          progress.advance(step);
        }
        io.close_unit(1);
      });
}
