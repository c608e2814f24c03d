// Central differences of the averaged disturbing function: the body's orbit
// and eight copies displaced by plus and minus a step in e, i, N and P, and
// the slopes (R(x + h) - R(x - h)) / 2h. The one-sided slopes over the fixed
// steps of the specified method overstate dR/de by about h/(2e) and dR/di by
// h/(2i) relative (the quadratic part C x^2 gives C (2x + h)); the central
// ones are exact on that part and leave h^2 R'''/6.
//
// Cost: nine rings per evaluation, evaluated in two passes of the five body
// slots (the nominal body again in the second), 10 np Ns^2 inverse distances.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "secular/disturbing_function.hpp"
#include "secular/orbit_samples.hpp"
#include "secular/secular_orbit.hpp"
#include "secular/step_team.hpp"

namespace secular {

// Nine orbits: [0] the nominal body, [1..4] plus a step in the four
// variables, [5..8] minus the same steps.
inline constexpr int central_orbits = 9;
using CentralOrbits = std::array<SecularOrbit, central_orbits>;

// The steps of the central differences in e, i (rad), N (rad), P (rad).
struct CentralSteps {
  double e, i, N, P;
};

// Steps of 1e-4 in e and of 1e-4 rad in i, and 6e-4 rad in N and P. The
// central difference leaves h^2 R'''/(6 R') of truncation (about 2e-8
// relative for the e and i slopes at 1e-4, growing as h^2; h^2/6 = 6e-8 for
// the angles) and about eps R / (h R') of rounding (R is a sum of 160000
// terms; some 3e-9 at h = 1e-5 for the e and i slopes, growing as 1/h). The
// slopes in N and P are of the order of e or i times the others, so their
// rounding weighs more and they keep the larger step. The steps are not
// scaled down with e or i: the central difference has no bias there, and a
// smaller step only raises the rounding. The eccentricity step shrinks in
// proportion to 1 - e above e = 0.99, where the function varies on the scale
// of the perihelion distance.
CentralSteps central_steps(const SecularOrbit& body);

// The nominal body and its copies at e +- h_e, i +- h_i, N +- h_N, P +- h_P.
// A copy below e = 0 or i = 0 is the same ring as the one at -e with P + pi
// (at -i with N + pi), so the function is smooth through those values.
CentralOrbits central_copies(const SecularOrbit& body, const CentralSteps& steps);

// The potential of the nine orbits: `plus` holds rows nominal, +e, +i, +N,
// +P; `minus` holds rows nominal, -e, -i, -N, -P (in the order of the
// orbits' indices 0, 1..4 and 0, 5..8).
struct CentralTables {
  CopyPlanetTable plus{}, minus{};
};

// Samples orbits 0..4 into the five body slots and evaluates, then orbits
// 0, 5..8 and evaluates again; with `hill_radius` not null the approaches
// are watched in both passes and the flag of the later pass wins, as a later
// pair wins within one pass. A ring the kernel cannot sample, or a value of
// R that is not finite (a body sample on a planet sample), stops the run
// (text_layer::ProgramError "<context><name(index)> cannot be sampled: ...",
// or the refusal of refuse_non_finite_potential). Each pass's rings are
// sampled by the threads that sum them, on `team` when one is given.
int evaluate_central(const CentralOrbits& orbits, std::string_view (*name)(int index), const double* mass,
                     int np, int ns, const double* hill_radius, std::string_view context,
                     OrbitSamples& samples, CentralTables& R, StepTeam* team = nullptr);

// Names of nine orbits for refusals: "the body", "the body's copy with
// e + step", ..., "the body's copy with P - step" in the index order above,
// for the variables given.
struct CentralCopyNames {
  explicit CentralCopyNames(const std::array<std::string_view, 4>& variables);
  std::string_view operator()(int index) const;
  std::array<std::string, central_orbits> names;
};
// Those of central_copies (e, i, N, P).
std::string_view central_copy_name(int index);

// Per-planet central slopes and their sums over the planets in input order.
PotentialSlopes central_slopes(const CentralTables& R, const CentralSteps& steps, int np);

}  // namespace secular
