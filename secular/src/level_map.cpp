#include "secular/level_map.hpp"

#include <cmath>

#include "secular/inverse_distance_sum.hpp"
#include "secular/reference_loops.hpp"

namespace secular {

double kozai_constant(double e, double i) { return std::sqrt(1.0 - e * e) * std::cos(i); }

bool level_inclination(double kozai, double e, double& i) {
  const double c = kozai / std::sqrt(1.0 - e * e);
  if (std::fabs(c) > 1.0) return false;
  i = std::acos(c);
  return true;
}

namespace {

double level_sum(const OrbitSamples& samples, const double* mass, int np, int ns, bool plain, SumPath path,
                 int threads) {
  if (np <= 0) return 0.0;
  CopyPlanetTable sums{};
  const RingPairs rings{&samples, level_body_slot, 1, level_first_planet_slot, np, ns, 0, ns};
  if (plain)
    add_inverse_distances_plain(rings, sums);
  else
    add_inverse_distances_on(rings, nullptr, sums, path, threads);
  const double pairs = static_cast<double>(ns * ns);
  double total = 0.0;
  for (int p = 0; p < np; ++p) total += sums[0][p] * mass[p] / pairs;
  return total;
}

}  // namespace

double level_potential_without_k2(const OrbitSamples& samples, const double* mass, int np, int ns) {
  return level_sum(samples, mass, np, ns, false, chosen_sum_path(), default_sum_threads());
}

double level_potential_without_k2_on(const OrbitSamples& samples, const double* mass, int np, int ns,
                                     SumPath path, int threads) {
  return level_sum(samples, mass, np, ns, false, path, threads);
}

double level_potential_without_k2_plain(const OrbitSamples& samples, const double* mass, int np, int ns) {
  return level_sum(samples, mass, np, ns, true, SumPath::plain, 1);
}

}  // namespace secular
