// Hill radius of a planet: the distance within which a pair of samples counts
// as a close approach in driftcurve.
#pragma once

namespace secular {

// a ((m / (M0 + m)) / 3)^(1/3), AU, the Hill radius of the restricted
// three-body problem (Murray & Dermott 1999, ch. 3), with the exponent 1/3
// as a double. Order fixed: see EXACTNESS.
double hill_radius(double a, double mass, double central_mass);

}  // namespace secular
