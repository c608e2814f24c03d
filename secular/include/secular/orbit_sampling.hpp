// Turning one orbit into its ring of positions: the Kepler equation by plain
// substitution, and the positions at Ns equally spaced mean longitudes.
//
// Cost: per sample one Kepler solution (a few substitutions at small e,
// about 28/(1 - e) near e = 1), one acos and four sin/cos pairs; a ring is
// O(ns).
#pragma once

#include <stdexcept>
#include <string>

#include "secular/kepler_paths.hpp"
#include "secular/orbit_samples.hpp"
#include "secular/secular_orbit.hpp"

namespace secular {

// Why an orbit could not be sampled. The substitution and the reduction of
// the mean anomaly are only sure to end for a finite orbit with |e| < 1; the
// kernel refuses anything else instead of looping for ever.
struct SamplingFault : std::runtime_error {
  enum class Reason {
    non_finite_element,      // an element is NaN or infinite
    eccentricity_too_large,  // |e| >= 1
    kepler_step_limit,       // the substitution did not settle within its step limit
    anomaly_out_of_reach,    // whole turns are lost in the rounding of the mean anomaly
  };
  Reason reason;
  explicit SamplingFault(Reason reason);
};

// Step limit of the substitution. Near aphelion the substitution contracts
// by only about e per step, and each step's rounding (about an ulp of pi)
// is amplified by 1/(1 - e): from about e = 0.9996 on (depending on the
// orbit; every orbit from about 0.9998) successive iterates stay more than
// 1e-12 apart however many steps are taken, and the limit ends the loop.
// Below that, the substitution settles within some 28/(1 - e) steps, far
// below the limit.
inline constexpr long kepler_step_limit = 10'000'000;

// M brought into [0, 2pi] by whole turns, one rounded subtraction (or
// addition) of two_pi per turn while M > two_pi (then while M < 0), exactly
// as turn by turn, however many turns it takes. Throws SamplingFault when a
// turn leaves M unchanged (|M| so large that two_pi is lost in its
// rounding), where turning would never end.
double reduce_mean_anomaly(double M);

// Eccentric anomaly E of Kepler's equation E - e sin E = M (Murray & Dermott
// 1999, ch. 2) by the substitution E <- M + e sin E from Danby's starting
// value M + 0.85 s e, s the sign of sin M (Danby 1988, Fundamentals of
// Celestial Mechanics, ch. 6), repeated while successive values differ by
// more than 1e-12. Throws SamplingFault at the step limit.
double solve_kepler(double M, double e);

// Danby's starting value M + 0.85 s e, s = +1 where sin M >= 0, else -1;
// sin_M is sin(M) as the library gives it. Order fixed: see EXACTNESS.
double kepler_starting_value(double M, double sin_M, double e);

// Fills samples 0..ns-1 of `slot` (from 0) with the positions of `orbit` at
// the mean longitudes (j/ns)*2pi, j = 1..ns: r = a (1 - e cos E), the true
// anomaly from cos f = (cos E - e) / (1 - e cos E), and the heliocentric
// position from r, the argument of latitude and the node and inclination
// (Murray & Dermott 1999, Eq. 2.122). Order fixed: see EXACTNESS. Reads nothing but its arguments, so slots
// can be filled in any order. Throws SamplingFault for an orbit it cannot sample; the slot is then left
// partly written.
void sample_orbit(const SecularOrbit& orbit, int slot, int ns, OrbitSamples& samples);

// The same for samples k_begin..k_end-1 only (each sample depends on nothing
// but the orbit and its number), so that a ring can be filled in parts.
void sample_orbit_part(const SecularOrbit& orbit, int slot, int ns, int k_begin, int k_end,
                       OrbitSamples& samples);

// The same on a chosen Kepler path (the two above take chosen_kepler_path());
// every path gives the same bits and refuses at the same sample.
void sample_orbit_part(const SecularOrbit& orbit, int slot, int ns, int k_begin, int k_end,
                       OrbitSamples& samples, KeplerPath path);

// The reason a fault gives, in words ("an element is not finite", ...).
const char* describe(SamplingFault::Reason reason);

}  // namespace secular
