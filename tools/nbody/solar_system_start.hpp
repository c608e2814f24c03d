// Starting values for the test integrations: the Sun carrying the
// inner planets' masses, the four giant planets, and numbered asteroids as
// massless test particles. Elements on the ecliptic and equinox of J2000.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "orbital_elements.hpp"

namespace nbody {

// Gauss's constant squared in AU^3/yr^2 (k = 0.01720209895 AU^1.5/day, Julian year).
inline constexpr double gauss_k = 0.01720209895;
inline constexpr double days_per_year = 365.25;
inline constexpr double gm_sun = gauss_k * gauss_k * days_per_year * days_per_year;

struct Body {
  std::int32_t number = 0;  // object number in the history
  std::string name;
  double mass = 0;          // solar masses; 0 for a test particle
  Elements elements;        // asteroids: heliocentric, osculating at the start
  State state;              // planets: heliocentric, AU and AU/yr, ecliptic of J2000
};

struct SolarSystemStart {
  double central_mass = 1;    // the Sun and the inner planets, solar masses
  std::vector<Body> planets;  // massive
  std::vector<Body> asteroids;
};

// The giants from the heliocentric state vectors of 1994 Sep 5.0 that
// Hairer, Lubich & Wanner tabulate for the outer solar system (Geometric
// Numerical Integration, 2nd ed., table I.2.2, after Ahnert's Kalender fuer
// Sternfreunde 1994; equatorial, AU and AU/day), turned to the ecliptic of
// J2000 by the obliquity 23.4392911 degrees, with their masses and central
// mass (the Sun and the inner planets, 1.00000597682). Mean elements (such
// as Standish's J2000 table) will not do: their velocities miss the
// short-period perturbations, which shifts Saturn's mean semimajor axis by
// 0.03 AU and, through the great inequality, g6 by 2 "/yr.
// Asteroids: published osculating elements of JPL (Horizons for (1) and
// (2), the small-body database as its Wikipedia infoboxes quote it for the
// others), each at its own epoch between 1995 and 2020; the mean anomaly is
// carried to the planets' epoch by the two-body mean motion, the other
// elements are used as published (their secular drift over those years
// shifts only the phases of the free terms).
// Planets are numbered 4005 to 4008 (Jupiter to Neptune).
SolarSystemStart solar_system_start();

}  // namespace nbody
