// Hill radius of a planet: the distance within which a pair of samples counts
// as a close approach in the evolution tool.
#pragma once

namespace secular {

// a ((m / (M0 + m)) / 3)^(1/3), AU, with the exponent 1/3 as a double.
double hill_radius(double a, double mass, double central_mass);

}  // namespace secular
