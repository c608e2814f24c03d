#include "secular/drift_monitor.hpp"

#include <cmath>

namespace secular {

namespace {

double relative_change(double x, double x0) {
  const double change = std::fabs(x - x0);
  return x0 == 0.0 ? change : change / std::fabs(x0);
}

bool exceeds(double drift, double threshold) { return !(drift <= threshold); }

}  // namespace

DriftReport observe_drift(DriftMonitor& m, double potential, double kozai) {
  if (!m.started) {
    m.started = true;
    m.potential0 = potential;
    m.kozai0 = kozai;
    return {};
  }
  if (m.reported) return {};
  const double dR = relative_change(potential, m.potential0);
  if (exceeds(dR, m.threshold)) {
    m.reported = true;
    return {DriftQuantity::potential, dR};
  }
  if (m.watch_kozai) {
    const double dK = relative_change(kozai, m.kozai0);
    if (exceeds(dK, m.threshold)) {
      m.reported = true;
      return {DriftQuantity::kozai, dK};
    }
  }
  return {};
}

bool circular_coplanar(const SecularOrbit* planets, int np) {
  for (int p = 0; p < np; ++p)
    if (planets[p].e != 0.0 || planets[p].i != 0.0) return false;
  return true;
}

}  // namespace secular
