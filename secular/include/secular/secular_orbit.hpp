// The phase-free elements of one orbit of the secular model.
#pragma once

namespace secular {

struct SecularOrbit {
  double a = 0.0;  // semimajor axis, AU
  double e = 0.0;  // eccentricity
  double i = 0.0;  // inclination, radians
  double N = 0.0;  // longitude of the ascending node, radians
  double P = 0.0;  // longitude of perihelion (node + argument of perihelion), radians
};

}  // namespace secular
