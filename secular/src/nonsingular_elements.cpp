#include "secular/nonsingular_elements.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "secular/secular_constants.hpp"

namespace secular {

NonsingularState to_nonsingular(double e, double i, double N, double P) {
  const double s = std::sin(i * 0.5);
  return {e * std::cos(P), e * std::sin(P), s * std::cos(N), s * std::sin(N)};
}

SecularOrbit from_nonsingular(double a, const NonsingularState& y, double N_if_flat, double P_if_circular) {
  const double e = std::hypot(y[0], y[1]);
  const double s = std::hypot(y[2], y[3]);
  SecularOrbit o;
  o.a = a;
  o.e = e;
  o.i = 2.0 * std::asin(std::min(s, 1.0));
  o.N = s == 0.0 ? N_if_flat : std::atan2(y[3], y[2]);
  o.P = e == 0.0 ? P_if_circular : std::atan2(y[1], y[0]);
  return o;
}

NonsingularSteps nonsingular_steps(const NonsingularState& y) {
  const double e = std::hypot(y[0], y[1]);
  const double s = std::hypot(y[2], y[3]);
  return {1e-4 * std::clamp(100.0 * (1.0 - e), 0.0, 1.0), 1e-4 * std::clamp(100.0 * (1.0 - s), 0.0, 1.0)};
}

CentralOrbits nonsingular_copies(double a, const NonsingularState& y, const NonsingularSteps& steps) {
  const SecularOrbit nominal = from_nonsingular(a, y);
  CentralOrbits o;
  o[0] = nominal;
  for (int v = 0; v < 4; ++v) {
    const double step = v < 2 ? steps.kh : steps.qp;
    NonsingularState plus = y, minus = y;
    plus[v] += step;
    minus[v] -= step;
    // A displaced copy keeps the nominal angles where it falls on e = 0 or i = 0.
    o[1 + v] = from_nonsingular(a, plus, nominal.N, nominal.P);
    o[5 + v] = from_nonsingular(a, minus, nominal.N, nominal.P);
  }
  return o;
}

std::string_view nonsingular_copy_name(int index) {
  static const CentralCopyNames names({"k", "h", "q", "p"});
  return names(index);
}

NonsingularState nonsingular_gradient(const CentralTables& R, const NonsingularSteps& steps, int np) {
  NonsingularState g{0.0, 0.0, 0.0, 0.0};
  for (int p = 0; p < np; ++p)
    for (int v = 0; v < 4; ++v)
      g[v] += (R.plus[1 + v][p] - R.minus[1 + v][p]) / (2.0 * (v < 2 ? steps.kh : steps.qp));
  return g;
}

NonsingularState nonsingular_rates(const NonsingularState& y, const NonsingularState& g, double a,
                                   double central_mass, double days_per_unit) {
  const auto [k, h, q, p] = y;
  const auto [R_k, R_h, R_q, R_p] = g;
  const double G = gauss_k * std::sqrt(central_mass * a);
  const double eta = std::sqrt(1.0 - (k * k + h * h));
  const double V = k * R_h - h * R_k;
  const double W = q * R_q + p * R_p;
  const double D = days_per_unit;
  return {D * (-(eta * R_h + h * W / (2.0 * eta)) / G), D * ((eta * R_k + k * W / (2.0 * eta)) / G),
          D * (-(q * V / 2.0 + R_p / 4.0) / (eta * G)), D * (-(p * V / 2.0 - R_q / 4.0) / (eta * G))};
}

SecularRates element_rates(const NonsingularState& y, const NonsingularState& dy) {
  const auto [k, h, q, p] = y;
  const auto [dk, dh, dq, dp] = dy;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double e = std::hypot(k, h);
  const double s = std::hypot(q, p);
  SecularRates r;
  r.de = e == 0.0 ? std::hypot(dk, dh) : (k * dk + h * dh) / e;
  r.dP = e == 0.0 ? nan : ((k * dh - h * dk) / (e * e)) / deg_to_rad;
  // i = 2 asin(s): di/dt = 2 (ds/dt) / cos(i/2).
  const double ds = s == 0.0 ? std::hypot(dq, dp) : (q * dq + p * dp) / s;
  r.di = (2.0 * ds / std::sqrt(1.0 - std::min(s * s, 1.0))) / deg_to_rad;
  r.dN = s == 0.0 ? nan : ((q * dp - p * dq) / (s * s)) / deg_to_rad;
  return r;
}

NonsingularEvaluation evaluate_nonsingular(double a, const NonsingularState& y, double central_mass,
                                           double days_per_unit, const PlanetRings& planets,
                                           OrbitSamples& samples, std::string_view context, StepTeam* team) {
  const NonsingularSteps steps = nonsingular_steps(y);
  CentralTables R;
  NonsingularEvaluation out;
  out.flag = evaluate_central(nonsingular_copies(a, y, steps), nonsingular_copy_name, planets.mass,
                              planets.np, planets.ns, planets.hill_radius, context, samples, R, team);
  for (int p = 0; p < planets.np; ++p) out.r_total += R.plus[0][p];
  out.rates =
      nonsingular_rates(y, nonsingular_gradient(R, steps, planets.np), a, central_mass, days_per_unit);
  return out;
}

}  // namespace secular
