// The component of an object record that each line search analyses.
#pragma once

#include "history/history.hpp"

namespace spectral {

// The component of one record, and the same as factor times the sine of an
// angle, so that the reader takes a chunk's sines at once.
struct SeriesValue {
  double (*of)(const orbit_history::ElementSet&);
  orbit_history::SineTerm (*term)(const orbit_history::ElementSet&);
  double operator()(const orbit_history::ElementSet& el) const { return of(el); }
};

// h = e sin(node + argper), eccpeaks.
inline constexpr SeriesValue eccentricity_h{
    [](const orbit_history::ElementSet& el) { return orbit_history::ecc_h(el.e, el.node, el.argper); },
    [](const orbit_history::ElementSet& el) { return orbit_history::ecc_h_term(el.e, el.node, el.argper); }};

// p = i sin(node), i in degrees, incpeaks.
inline constexpr SeriesValue inclination_p{
    [](const orbit_history::ElementSet& el) { return orbit_history::inc_p(el.i, el.node); },
    [](const orbit_history::ElementSet& el) { return orbit_history::inc_p_term(el.i, el.node); }};

}  // namespace spectral
