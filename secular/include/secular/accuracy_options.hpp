// The method choices of driftcurve and pullslope: the slopes (the programs'
// own forward differences, or central ones), the stepper of driftcurve (its
// own Euler steps, or an error-controlled pair in k, h, q, p with its
// tolerance) and the conservation watch of --check. The defaults compute what
// the programs have always computed, bit for bit.
#pragma once

#include "secular/drift_monitor.hpp"
#include "secular/embedded_runge_kutta.hpp"

namespace secular {

struct AccuracyOptions {
  bool central_slopes = false;
  const EmbeddedPair* integrator = nullptr;  // null: the Euler steps
  double tol = 1e-10;
  bool check = false;
  double check_threshold = default_drift_threshold;
};

}  // namespace secular
