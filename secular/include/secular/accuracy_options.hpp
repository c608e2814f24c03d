// The method choices of driftcurve and pullslope: the slopes (the programs'
// own forward differences, or central ones), the stepper of driftcurve (its
// own Euler steps, or an error-controlled pair in k, h, q, p with its
// tolerance), the conservation watch of --check, and the planets on fixed
// orbits or on their secular modes. The defaults compute what the programs
// have always computed, bit for bit.
#pragma once

#include <string>
#include <vector>

#include "secular/drift_monitor.hpp"
#include "secular/embedded_runge_kutta.hpp"

namespace secular {

struct AccuracyOptions {
  bool central_slopes = false;
  const EmbeddedPair* integrator = nullptr;  // null: the Euler steps
  double tol = 1e-10;
  bool check = false;
  double check_threshold = default_drift_threshold;
  // The slopes of an error-controlled pair: central differences in k, h, q,
  // p, or (exact) the gradient of the ring average itself (ring_gradient.hpp);
  // dop853 takes the exact gradient unless central is asked for.
  bool exact_slopes = false;
  // The source of the planets' orbits: empty for the input's fixed orbits;
  // "laplace-lagrange" for the first-order modes of the input planets; else
  // a term table of properfreq (properfreq.det) whose objects the planets
  // take in order of first appearance, or in the order of planet_objects.
  std::string planet_modes;
  std::vector<long> planet_objects;
  // pullslope: the time (years) of the planets on their modes.
  double at = 0.0;
};

}  // namespace secular
