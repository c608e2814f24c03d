#include "solar_system_start.hpp"

#include <cmath>

namespace nbody {

namespace {

constexpr double obliquity = 23.4392911 * 3.141592653589793 / 180.0;

// Equatorial AU and AU/day to ecliptic AU and AU/yr.
Body planet(std::int32_t number, std::string name, double mass, Vec3 r, Vec3 v) {
  const double c = std::cos(obliquity), s = std::sin(obliquity);
  auto turn = [&](Vec3 x) { return Vec3{x.x, c * x.y + s * x.z, -s * x.y + c * x.z}; };
  Body b{number, std::move(name), mass, {}, {turn(r), days_per_year * turn(v)}};
  return b;
}

}  // namespace

SolarSystemStart solar_system_start() {
  SolarSystemStart s;
  s.central_mass = 1.00000597682;
  s.planets = {
      planet(4005, "Jupiter", 0.000954786104043, {-3.5023653, -3.8169847, -1.5507963},
             {0.00565429, -0.00412490, -0.00190589}),
      planet(4006, "Saturn", 0.000285583733151, {9.0755314, -3.0458353, -1.6483708},
             {0.00168318, 0.00483525, 0.00192462}),
      planet(4007, "Uranus", 0.0000437273164546, {8.3101420, -16.2901086, -7.2521278},
             {0.00354178, 0.00137102, 0.00055029}),
      planet(4008, "Neptune", 0.0000517759138449, {11.4707666, -25.7294829, -10.8169456},
             {0.00288930, 0.00114527, 0.00039677}),
  };
  // a, e, i, node, argper, M.
  s.asteroids = {
      {1, "Ceres", 0, {2.769289292143484, 0.07687465013145245, 10.59127767086216, 80.3011901917491,
                       73.80896808746482, 130.3159688200986}, {}},
      {2, "Pallas", 0, {2.7730, 0.2299, 34.836, 173.080, 310.05, 96.15}, {}},
      {3, "Juno", 0, {2.6682, 0.2570, 12.991, 169.85, 248.41, 33.08}, {}},
      {4, "Vesta", 0, {2.3615, 0.08874, 7.1417, 103.81, 150.73, 95.86}, {}},
      {5, "Astraea", 0, {2.5738, 0.1911, 5.3679, 141.57, 358.92, 203.63}, {}},
      {6, "Hebe", 0, {2.4250, 0.2029, 14.737, 138.64, 239.80, 250.91}, {}},
      {7, "Iris", 0, {2.3864, 0.2297, 5.5187, 259.53, 145.36, 130.96}, {}},
      {8, "Flora", 0, {2.2016, 0.1566, 5.8879, 110.87, 285.41, 100.25}, {}},
      {10, "Hygiea", 0, {3.1416, 0.1115, 3.8316, 283.20, 312.32, 90.15}, {}},
      {15, "Eunomia", 0, {2.6436, 0.1866, 11.753, 292.97, 98.52, 200.61}, {}},
  };
  return s;
}

}  // namespace nbody
