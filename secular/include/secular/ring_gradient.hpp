// The averaged disturbing function and its exact gradient in k, h, q, p from
// one ring of the body: for each body sample r_j (at mean longitude
// 2 pi j/ns, its position a smooth function of k, h, q, p at that fixed mean
// longitude) the sums over a planet's ring of 1/d and of (r_j - r_l)/d^3
// give
//   dR/dy = -(k^2 m / ns^2) sum_j sum_l (r_j - r_l) . (dr_j/dy) / d^3,
// the derivative of the same double sum that the central differences of
// nonsingular_elements.hpp approximate, without their truncation and
// rounding (no step). The ring is written in the equinoctial form (eccentric
// longitude F with lambda = F - k sin F + h cos F; Broucke & Cefola 1972,
// Celest. Mech. 5, 303), which is regular at e = 0 and i = 0.
//
// Cost: one body ring against every planet, np ns^2 pairs of one square
// root, one division and a dozen products each (about 1.3 times a pair of
// the plain double sum), instead of the ten rings of the central
// differences: some seven times fewer operations per evaluation.
#pragma once

#include <string_view>

#include "secular/inverse_distance_sum.hpp"
#include "secular/nonsingular_elements.hpp"
#include "secular/orbit_samples.hpp"

namespace secular {

// The body's ring at state y (ns samples) and, per sample, the derivatives
// of its position by k, h, q, p at fixed mean longitude.
struct RingDerivatives {
  OrbitSamples::Ring x{}, y{}, z{};
  std::array<OrbitSamples::Ring, 4> dx{}, dy{}, dz{};
};
void ring_with_derivatives(double a, const NonsingularState& state, int ns, RingDerivatives& ring);
// The same for samples j_begin..j_end-1 only (each depends on nothing but
// the state and its number), so that each thread samples the body samples
// it sums.
void ring_with_derivatives_part(double a, const NonsingularState& state, int ns, int j_begin, int j_end,
                                RingDerivatives& ring);

// One evaluation of the motion at state y as evaluate_nonsingular gives it,
// from the exact gradient: the planets' rings in their slots of `samples`
// (from first_planet_slot on), the flag that of the nominal ring alone (the
// planet, 1 for the first, of the last pair in the order body sample,
// planet, planet sample inside its Hill radius; 0 when `hill_radius` is
// null). Body samples are split over threads (default_sum_threads()) and
// vector lanes (chosen_sum_path()); the
// sums are added in the order of the body samples, so the result is the
// same for any thread count. An orbit with e >= 1 gives rates that are not
// finite numbers.
NonsingularEvaluation evaluate_nonsingular_exact(double a, const NonsingularState& y, double central_mass,
                                                 double days_per_unit, const PlanetRings& planets,
                                                 const OrbitSamples& samples);

// The same with the groups of body samples handed out by a team kept for
// the run (the driftcurve steppers'), the same doubles.
class StepTeam;
NonsingularEvaluation evaluate_nonsingular_exact(double a, const NonsingularState& y, double central_mass,
                                                 double days_per_unit, const PlanetRings& planets,
                                                 const OrbitSamples& samples, StepTeam& team);

// The same on a given number of threads and instruction set (the vector
// lanes each take a body sample, as in inverse_distance_sum.hpp; every path
// and thread count gives the same doubles).
NonsingularEvaluation evaluate_nonsingular_exact_on(double a, const NonsingularState& y, double central_mass,
                                                    double days_per_unit, const PlanetRings& planets,
                                                    const OrbitSamples& samples, int threads, SumPath path);

}  // namespace secular
