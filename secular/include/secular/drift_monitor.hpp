// Watching what the secular model conserves along a computed trajectory:
// the averaged function itself (the planets are fixed, so it is the
// trajectory's energy) and, when every planet is circular and in the
// reference plane, the Kozai constant sqrt(1 - e^2) cos i. A drift of either
// measures the error of the time steps, not of the model.
#pragma once

#include "secular/secular_orbit.hpp"

namespace secular {

inline constexpr double default_drift_threshold = 1e-3;

enum class DriftQuantity { none, potential, kozai };

struct DriftMonitor {
  double threshold = default_drift_threshold;
  bool watch_kozai = false;
  bool started = false;
  bool reported = false;
  double potential0 = 0.0, kozai0 = 0.0;
};

struct DriftReport {
  DriftQuantity quantity = DriftQuantity::none;
  double drift = 0.0;  // |x - x0| / |x0| (|x - x0| where x0 = 0); NaN counts as a drift
};

// The first call sets the starting values. Later calls return the first
// quantity whose drift exceeds the threshold, once per run; afterwards none.
DriftReport observe_drift(DriftMonitor& monitor, double potential, double kozai);

// True when every planet has e = 0 and i = 0 exactly.
bool circular_coplanar(const SecularOrbit* planets, int np);

}  // namespace secular
