// The component of an object record that each line search analyses.
#pragma once

#include "history/history.hpp"

namespace spectral {

using SeriesValue = double (*)(const orbit_history::ElementSet&);

// h = e sin(node + argper), eccpeaks.
inline double eccentricity_h(const orbit_history::ElementSet& el) {
  return orbit_history::ecc_h(el.e, el.node, el.argper);
}

// p = i sin(node), i in degrees, incpeaks.
inline double inclination_p(const orbit_history::ElementSet& el) {
  return orbit_history::inc_p(el.i, el.node);
}

}  // namespace spectral
