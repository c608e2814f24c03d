// The secular (orbit-averaged) disturbing function of a set of planets on a
// small body, its one-sided slopes in e, i, node and perihelion from four
// displaced copies of the body, and the secular rates from Lagrange's
// equations for an averaged function.
//
// The function is the direct part of the disturbing function, k^2 m_p / |r -
// r_p| (Murray & Dermott 1999, Solar System Dynamics, ch. 6), averaged over
// the mean anomalies of both orbits by sampling each at ns equally spaced
// mean longitudes. Cost: 5 x np x ns^2 inverse distances per evaluation
// (inverse_distance_sum.hpp); slopes and rates are O(np).
#pragma once

#include <array>

#include "secular/inverse_distance_sum.hpp"
#include "secular/orbit_samples.hpp"
#include "secular/secular_orbit.hpp"

namespace secular {

// Orbit slots of the tools with displaced copies (from 0): 0 the body, 1..4
// its copies, 5.. the planets in input order.
inline constexpr int body_slot = 0;
inline constexpr int first_planet_slot = body_slot + body_copies;

// The displacements of copies 2..5: e, i (rad), N (rad), P (rad).
inline constexpr double e_step = 0.0001;
inline constexpr double i_step = 0.0003;
inline constexpr double node_step = 0.0006;
inline constexpr double perihelion_step = 0.0006;

// The body (index 0) and its copies with e + 0.0001, i + 0.0003, N + 0.0006
// and P + 0.0006; the node copy keeps P, so its argument of perihelion is
// 0.0006 smaller.
std::array<SecularOrbit, body_copies> displace_body(const SecularOrbit& body);

// Fills R[c][p], the averaged disturbing function of planet p on copy c in
// AU^2/day^2, for the five copies and planets 0..np-1 from rings of ns
// samples: k^2 S m_p / (ns ns), where S is the double sum of 1/distance taken
// body sample outermost, then copy, planet and planet sample. Direct part
// only. Order fixed: see EXACTNESS.
void secular_potential(const OrbitSamples& samples, const double* mass, int np, int ns, CopyPlanetTable& R);

// The same, watching for close approaches: returns the encounter flag, the
// planet number (1 for the first) of the last pair, in that loop order,
// closer than its planet's Hill radius, or 0 when none was.
int secular_potential_watched(const OrbitSamples& samples, const double* mass, int np, int ns,
                              const double* hill_radius, CopyPlanetTable& R);

// The body's five rings sampled from `copies` into their slots while the
// watched potential is summed: each group of body samples is sampled by the
// thread that then sums it, so a driftcurve step needs no parallel
// pass of its own for the sampling. Gives the samples, R and flag of
// sampling the five rings with sample_orbit and then calling
// secular_potential_watched. Returns false when some sample was refused (R
// and flag then mean nothing, the slots are partly written): the caller
// samples the copies one by one to meet the refusal in order.
bool sample_and_watch_potential(const std::array<SecularOrbit, body_copies>& copies, OrbitSamples& samples,
                                const double* mass, int np, int ns, const double* hill_radius,
                                CopyPlanetTable& R, int& flag);

// The same with the double sum on a step team kept for the run, for the
// evolution tool's step loop (one completion wait per step, no thread
// barrier).
bool sample_and_watch_potential_on(const std::array<SecularOrbit, body_copies>& copies, OrbitSamples& samples,
                                   const double* mass, int np, int ns, const double* hill_radius,
                                   CopyPlanetTable& R, int& flag, StepTeam& team);

// Forward differences of R per planet and their sums over the planets in
// input order.
struct PotentialSlopes {
  std::array<double, max_planets> dR_de{}, dR_di{}, dR_dN{}, dR_dP{};
  double S_e = 0.0, S_i = 0.0, S_N = 0.0, S_P = 0.0;
};
PotentialSlopes potential_slopes(const CopyPlanetTable& R, int np);

// de/dt per time unit and di/dt, dN/dt, dP/dt in degrees per time unit.
struct SecularRates {
  double de = 0.0, di = 0.0, dN = 0.0, dP = 0.0;
};

// Lagrange's planetary equations for e, i, node and longitude of perihelion
// (Murray & Dermott 1999, ch. 6, with the terms in the mean longitude at
// epoch dropped, as the averaged function does not depend on it), with
// n a^2 = k sqrt(M0 a), per `days_per_unit` days; a, e, i (radians) of the
// nominal body, central mass M0 in solar masses. Order fixed: see
// EXACTNESS. Singular at e = 0 and sin i = 0, where the IEEE values are
// returned as they come out.
SecularRates secular_rates(const PotentialSlopes& slopes, double a, double e, double i, double central_mass,
                           double days_per_unit);

// The same equations per Julian century, with q = eta/G and i/2 formed as
// i*0.5: another grouping of the same terms, so other last bits. Order
// fixed: see EXACTNESS.
SecularRates secular_rates_per_century(const PotentialSlopes& slopes, double a, double e, double i,
                                       double central_mass);

}  // namespace secular
