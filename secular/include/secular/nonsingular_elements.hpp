// The body's secular motion in the non-singular variables
//   (k, h) = e (cos P, sin P),  (q, p) = sin(i/2) (cos N, sin N),
// which stay regular through e = 0 and i = 0, where Lagrange's equations in
// e, i, N, P divide by zero. The slopes come from central differences in
// k, h, q, p; the equations below are those of the form in e, i, N, P
// (Murray & Dermott, Solar System Dynamics, eqs. 6.145-6.150, without the
// terms in the mean longitude) rewritten in these variables:
//   dk/dt = -(eta R_h + h W / (2 eta)) / G
//   dh/dt =  (eta R_k + k W / (2 eta)) / G
//   dq/dt = -(q V / 2 + R_p / 4) / (eta G)
//   dp/dt = -(p V / 2 - R_q / 4) / (eta G)
// with G = k_gauss sqrt(M0 a), eta = sqrt(1 - k^2 - h^2),
// V = k R_h - h R_k (= dR/dP) and W = q R_q + p R_p (= 2 tan(i/2) dR/di).
// They keep sqrt(1 - e^2) cos i exactly when R depends on the node and the
// perihelion only through their difference.
#pragma once

#include <array>
#include <string_view>

#include "secular/central_slopes.hpp"
#include "secular/disturbing_function.hpp"
#include "secular/secular_orbit.hpp"

namespace secular {

// k, h, q, p in that order.
using NonsingularState = std::array<double, 4>;

// From e and the angles i, N, P in radians.
NonsingularState to_nonsingular(double e, double i, double N, double P);

// The orbit of a state (angles in radians, N and P in (-pi, pi]). Where
// e = 0 (sin(i/2) = 0) the perihelion (node) is undefined and `P_if_circular`
// (`N_if_flat`) is taken.
SecularOrbit from_nonsingular(double a, const NonsingularState& y, double N_if_flat = 0.0,
                              double P_if_circular = 0.0);

// The steps of the central differences in k, h (1e-4) and q, p (1e-4), made
// smaller near e = 1 and sin(i/2) = 1 so that every copy stays a closed orbit
// with sin(i/2) <= 1.
struct NonsingularSteps {
  double kh, qp;
};
NonsingularSteps nonsingular_steps(const NonsingularState& y);

// The nominal orbit and its copies at k +- h, h +- h, q +- h, p +- h, in the
// index order of CentralOrbits ([0] nominal, [1..4] plus, [5..8] minus).
CentralOrbits nonsingular_copies(double a, const NonsingularState& y, const NonsingularSteps& steps);
std::string_view nonsingular_copy_name(int index);

// The gradient of the total function, sums over the planets in input order
// of the central slopes, AU^2/day^2 per unit of k, h, q, p.
NonsingularState nonsingular_gradient(const CentralTables& R, const NonsingularSteps& steps, int np);

// d(k, h, q, p)/dt per `days_per_unit` days from the gradient.
NonsingularState nonsingular_rates(const NonsingularState& y, const NonsingularState& gradient, double a,
                                   double central_mass, double days_per_unit);

// The rates of e, i, N, P of the output lines (i, N, P in degrees per unit)
// from those of k, h, q, p. At e = 0 (sin(i/2) = 0) de/dt (di/dt) is the
// speed at which the body leaves it and dP/dt (dN/dt) is not a number.
SecularRates element_rates(const NonsingularState& y, const NonsingularState& dy);

// One evaluation of the motion at state y: the nine rings sampled into the
// body slots (the planets' rings already in their slots), the gradient, the
// rates of k, h, q, p, the total function on the nominal body and the
// close-approach flag (0 when `hill_radius` is null). A refusal of the
// sampling kernel is headed by `context` (see evaluate_central).
// Cost: ten body rings, 10 np Ns^2 inverse distances.
struct PlanetRings {
  const double* mass;
  int np;
  int ns;
  const double* hill_radius;
};
struct NonsingularEvaluation {
  NonsingularState rates{};
  double r_total = 0.0;
  int flag = 0;
};
// The double sums run on `team` when one is given.
NonsingularEvaluation evaluate_nonsingular(double a, const NonsingularState& y, double central_mass,
                                           double days_per_unit, const PlanetRings& planets,
                                           OrbitSamples& samples, std::string_view context = {},
                                           StepTeam* team = nullptr);

}  // namespace secular
