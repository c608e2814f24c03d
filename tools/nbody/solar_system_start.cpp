#include "solar_system_start.hpp"

#include <cmath>
#include <utility>

namespace nbody {

namespace {

// The giants' state vectors are of 1994 Sep 5.0 (JD 2449600.5).
constexpr double planets_epoch_jd = 2449600.5;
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
  // Published osculating elements (heliocentric, ecliptic and equinox of
  // J2000) at each one's own epoch (JD): a, e, i, node, argper, M.
  // (1), (2): JPL Horizons to the digits printed. The others: JPL's small-body
  // database as its Wikipedia infoboxes quote it; where those give a, q and Q
  // in Gm only ((6), (7)), a = a/AU and e = (Q - q)/(Q + q).
  // M is carried to the planets' epoch with the two-body mean motion.
  constexpr double gm_per_au = 149.5978707;
  const auto from_gm = [&](double a, double q, double big_q) {
    return std::pair<double, double>{a / gm_per_au, (big_q - q) / (big_q + q)};
  };
  const auto [hebe_a, hebe_e] = from_gm(362.851, 289.705, 435.996);
  const auto [iris_a, iris_e] = from_gm(357.019, 274.729, 439.310);
  struct Published {
    std::int32_t number;
    const char* name;
    double epoch_jd;
    Elements at_epoch;
  };
  const Published published[] = {
      {1, "Ceres", 2458849.5,  // Horizons, 2020 Jan 1.0
       {2.769289292143484, 0.07687465013145245, 10.59127767086216, 80.3011901917491,
        73.80896808746482, 130.3159688200986}},
      {2, "Pallas", 2449860.5,  // Horizons, 1995 May 23.0
       {2.771340476505324, 0.2338718245610453, 34.8067960750926, 173.299720872062,
        309.6980700058111, 354.0740855566733}},
      {3, "Juno", 2457000.5, {2.67070, 0.25545, 12.9817, 169.8712, 248.4100, 33.077}},
      {4, "Vesta", 2454200.5,
       {2.361956, 0.089366, 7.133798, 103.918380, 150.180148, 341.592016}},
      {5, "Astraea", 2458200.5, {2.5735, 0.1914, 5.3677, 141.58, 358.75, 186.83}},
      {6, "Hebe", 2453700.5, {hebe_a, hebe_e, 14.751, 138.752, 239.492, 247.947}},
      {7, "Iris", 2453200.5, {iris_a, iris_e, 5.523, 259.766, 145.406, 135.770}},
      {8, "Flora", 2455800.5,
       {2.20104919, 0.1564762, 5.88786, 110.9353, 285.1842, 70.05917}},
      {10, "Hygiea", 2458600.5, {3.1415, 0.1125, 3.8316, 283.20, 312.32, 152.18}},
      {15, "Eunomia", 2455800.5,
       {2.644071571, 0.1886021, 11.73526, 293.2197, 97.67313, 2.1397}},
  };
  const double gm0 = gm_sun * s.central_mass;
  for (const Published& p : published) {
    Body b{p.number, p.name, 0, p.at_epoch, {}};
    const double years_back = (p.epoch_jd - planets_epoch_jd) / days_per_year;
    const double n_deg = std::sqrt(gm0 / (p.at_epoch.a * p.at_epoch.a * p.at_epoch.a)) * 180.0 /
                         3.141592653589793;
    b.elements.mean_anomaly = std::fmod(p.at_epoch.mean_anomaly - n_deg * years_back, 360.0);
    if (b.elements.mean_anomaly < 0) b.elements.mean_anomaly += 360.0;
    s.asteroids.push_back(b);
  }
  return s;
}

}  // namespace nbody
