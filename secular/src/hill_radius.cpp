#include "secular/hill_radius.hpp"

#include <cmath>

namespace secular {

double hill_radius(double a, double mass, double central_mass) {
  return a * std::pow(mass / (central_mass + mass) / 3.0, 1.0 / 3.0);
}

}  // namespace secular
