#include "secular/disturbing_function.hpp"

#include <atomic>
#include <cmath>

#include "secular/orbit_sampling.hpp"
#include "secular/sample_in_threads.hpp"
#include "secular/secular_constants.hpp"

namespace secular {

std::array<SecularOrbit, body_copies> displace_body(const SecularOrbit& body) {
  std::array<SecularOrbit, body_copies> copies{body, body, body, body, body};
  copies[1].e = body.e + e_step;
  copies[2].i = body.i + i_step;
  copies[3].N = body.N + node_step;
  copies[4].P = body.P + perihelion_step;
  return copies;
}

namespace {

RingPairs all_pairs(const OrbitSamples& samples, int np, int ns) {
  return RingPairs{&samples, body_slot, body_copies, first_planet_slot, np, ns, 0, ns};
}

// R = k^2 S m_p / (ns ns), factors left to right; order fixed: see EXACTNESS.
void normalise(const double* mass, int np, int ns, CopyPlanetTable& R) {
  const double pairs = static_cast<double>(ns * ns);
  for (int c = 0; c < body_copies; ++c)
    for (int p = 0; p < np; ++p) R[c][p] = gauss_k2 * R[c][p] * mass[p] / pairs;
}

}  // namespace

void secular_potential(const OrbitSamples& samples, const double* mass, int np, int ns, CopyPlanetTable& R) {
  R = CopyPlanetTable{};
  if (np <= 0) return;
  add_inverse_distances(all_pairs(samples, np, ns), R);
  normalise(mass, np, ns, R);
}

int secular_potential_watched(const OrbitSamples& samples, const double* mass, int np, int ns,
                              const double* hill_radius, CopyPlanetTable& R) {
  R = CopyPlanetTable{};
  if (np <= 0) return 0;
  const CloseApproach close = add_inverse_distances_watched(all_pairs(samples, np, ns), hill_radius, R);
  normalise(mass, np, ns, R);
  return close.planet + 1;  // the flag counts planets from 1, 0 for none
}

namespace {

bool sample_and_watch(const std::array<SecularOrbit, body_copies>& copies, OrbitSamples& samples,
                      const double* mass, int np, int ns, const double* hill_radius, CopyPlanetTable& R,
                      int& flag, StepTeam* team) {
  R = CopyPlanetTable{};
  flag = 0;
  const int threads = team != nullptr ? 1 : default_sum_threads();
  if (np <= 0) return sample_orbits_in_threads(copies.data(), body_copies, body_slot, ns, samples, threads);
  std::atomic<bool> refused{false};
  const BodyGroupHook sample_group = [&](int c, int j_begin, int j_end) {
    try {
      sample_orbit_part(copies[c], body_slot + c, ns, j_begin, j_end, samples);
    } catch (...) {
      refused.store(true, std::memory_order_relaxed);
    }
  };
  const RingPairs rings = all_pairs(samples, np, ns);
  const CloseApproach close =
      team != nullptr
          ? add_inverse_distances_on_team(rings, hill_radius, R, chosen_sum_path(), *team, sample_group)
          : add_inverse_distances_on(rings, hill_radius, R, chosen_sum_path(), threads, sample_group);
  if (refused.load()) return false;
  normalise(mass, np, ns, R);
  flag = close.planet + 1;
  return true;
}

}  // namespace

bool sample_and_watch_potential(const std::array<SecularOrbit, body_copies>& copies, OrbitSamples& samples,
                                const double* mass, int np, int ns, const double* hill_radius,
                                CopyPlanetTable& R, int& flag) {
  return sample_and_watch(copies, samples, mass, np, ns, hill_radius, R, flag, nullptr);
}

bool sample_and_watch_potential_on(const std::array<SecularOrbit, body_copies>& copies, OrbitSamples& samples,
                                   const double* mass, int np, int ns, const double* hill_radius,
                                   CopyPlanetTable& R, int& flag, StepTeam& team) {
  return sample_and_watch(copies, samples, mass, np, ns, hill_radius, R, flag, &team);
}

PotentialSlopes potential_slopes(const CopyPlanetTable& R, int np) {
  PotentialSlopes s;
  for (int p = 0; p < np; ++p) {
    s.dR_de[p] = (R[1][p] - R[0][p]) / e_step;
    s.dR_di[p] = (R[2][p] - R[0][p]) / i_step;
    s.dR_dN[p] = (R[3][p] - R[0][p]) / node_step;
    s.dR_dP[p] = (R[4][p] - R[0][p]) / perihelion_step;
    s.S_e += s.dR_de[p];
    s.S_i += s.dR_di[p];
    s.S_N += s.dR_dN[p];
    s.S_P += s.dR_dP[p];
  }
  return s;
}

SecularRates secular_rates(const PotentialSlopes& s, double a, double e, double i, double central_mass,
                           double days_per_unit) {
  const double D = days_per_unit;
  const double G = gauss_k * std::sqrt(central_mass * a);  // n a^2, AU^2/day
  const double eta = std::sqrt(1.0 - e * e);
  const double half_tan = std::tan(i / 2.0);
  const double sin_i = std::sin(i);
  SecularRates r;
  r.de = -D * (eta / (G * e)) * s.S_P;
  r.di = -(D / deg_to_rad) * (half_tan * s.S_P + s.S_N / sin_i) / (eta * G);
  r.dN = (D / deg_to_rad) * s.S_i / (sin_i * eta * G);
  r.dP = (D / deg_to_rad) * (eta * s.S_e / (G * e) + half_tan * s.S_i / (eta * G));
  return r;
}

SecularRates secular_rates_per_century(const PotentialSlopes& s, double a, double e, double i,
                                       double central_mass) {
  const double G = gauss_k * std::sqrt(central_mass * a);
  const double eta = std::sqrt(1.0 - e * e);
  const double q = eta / G;
  const double half_tan = std::tan(i * 0.5);
  const double sin_i = std::sin(i);
  SecularRates r;
  r.de = -(36525.0 * (s.S_P * (q / e)));
  r.di = -(((((half_tan * s.S_P + s.S_N / sin_i) / eta) / G) * 36525.0) / deg_to_rad);
  r.dN = ((((s.S_i / sin_i) / eta) / G) * 36525.0) / deg_to_rad;
  r.dP = ((s.S_e * (q / e) + ((half_tan * s.S_i) / eta) / G) * 36525.0) / deg_to_rad;
  return r;
}

}  // namespace secular
