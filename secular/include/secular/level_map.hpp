// The level map of the averaged disturbing function over argument of
// perihelion and eccentricity at a fixed Kozai-type constant
// K = sqrt(1 - e^2) cos i (the integral of the averaged problem, Kozai 1962,
// AJ 67, 591): the grid orbits and the value at one grid point.
//
// Cost per grid point: one ring of ns Kepler solutions for the body, then
// np x ns^2 inverse distances (320 000 for 8 planets and 200 samples).
#pragma once

#include "secular/inverse_distance_sum.hpp"
#include "secular/orbit_samples.hpp"
#include "secular/secular_orbit.hpp"

namespace secular {

// Slots of the level map (from 0): 0 the body, 1.. the planets in input order.
inline constexpr int level_body_slot = 0;
inline constexpr int level_first_planet_slot = 1;
inline constexpr int level_max_planets = 9;
inline constexpr int level_samples_per_orbit = 200;
inline constexpr int level_eccentricities = 100;  // e = 0.00 .. 0.99

double kozai_constant(double e, double i);

// The inclination that keeps K at eccentricity e, acos(K / sqrt(1 - e^2)),
// or false when |K / sqrt(1 - e^2)| > 1 and the sweep over e ends.
bool level_inclination(double kozai, double e, double& i);

// Sum over the planets of m_p <1/distance>: for each planet the double sum
// over body samples (outermost) and planet samples of 1/distance, times
// m_p / (ns ns), added in input order. This is the averaged disturbing
// function without the factor k^2 that secular_potential applies (solar
// masses per AU; times k^2 it is in AU^2/day^2). Order fixed: see EXACTNESS.
double level_potential_without_k2(const OrbitSamples& samples, const double* mass, int np, int ns);

// The same on a given path and number of threads (the form above takes
// chosen_sum_path() and default_sum_threads()).
double level_potential_without_k2_on(const OrbitSamples& samples, const double* mass, int np, int ns,
                                     SumPath path, int threads);

}  // namespace secular
