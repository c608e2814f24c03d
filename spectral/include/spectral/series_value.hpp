// The component of an object record that each line search analyses.
#pragma once

#include "history/history.hpp"

namespace suite {

using SeriesValue = double (*)(const ElementSet&);

// h = e sin(node + argper), eccpeaks.
inline double eccentricity_h(const ElementSet& el) {
  return ecc_vector(el.e, el.node, el.argper).second;
}

// p = i sin(node), i in degrees, incpeaks.
inline double inclination_p(const ElementSet& el) {
  return inc_vector(el.i, el.node).second;
}

}  // namespace suite
