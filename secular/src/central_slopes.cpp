#include "secular/central_slopes.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "secular/coincidence.hpp"
#include "secular/sampling_report.hpp"

namespace secular {

CentralSteps central_steps(const SecularOrbit& body) {
  const double room = 1.0 - std::fabs(body.e);
  return CentralSteps{1e-4 * std::min(1.0, 100.0 * room), 1e-4, 6e-4, 6e-4};
}

CentralOrbits central_copies(const SecularOrbit& body, const CentralSteps& h) {
  CentralOrbits o;
  o.fill(body);
  o[1].e = body.e + h.e;
  o[2].i = body.i + h.i;
  o[3].N = body.N + h.N;
  o[4].P = body.P + h.P;
  o[5].e = body.e - h.e;
  o[6].i = body.i - h.i;
  o[7].N = body.N - h.N;
  o[8].P = body.P - h.P;
  return o;
}

CentralCopyNames::CentralCopyNames(const std::array<std::string_view, 4>& variables) {
  names[0] = "the body";
  for (int v = 0; v < 4; ++v) {
    names[1 + v] = "the body's copy with " + std::string(variables[v]) + " + step";
    names[5 + v] = "the body's copy with " + std::string(variables[v]) + " - step";
  }
}

std::string_view CentralCopyNames::operator()(int index) const {
  return index >= 0 && index < central_orbits ? names[index] : names[0];
}

std::string_view central_copy_name(int index) {
  static const CentralCopyNames names({"e", "i", "N", "P"});
  return names(index);
}

namespace {

int evaluate_pass(const CentralOrbits& orbits, const std::array<int, body_copies>& which,
                  std::string_view (*name)(int), const double* mass, int np, int ns, const double* hill,
                  std::string_view context, OrbitSamples& samples, CopyPlanetTable& R, StepTeam* team) {
  std::array<SecularOrbit, body_copies> copies;
  for (int c = 0; c < body_copies; ++c) copies[c] = orbits[which[c]];
  // The five rings sampled by the threads that sum them; where a sample is
  // refused, the rings are sampled one by one to meet the refusal in order.
  int flag = 0;
  const bool summed = team != nullptr
                          ? sample_and_watch_potential_on(copies, samples, mass, np, ns, hill, R, flag, *team)
                          : sample_and_watch_potential(copies, samples, mass, np, ns, hill, R, flag);
  if (!summed) {
    for (int c = 0; c < body_copies; ++c)
      sample_or_refuse(copies[c], body_slot + c, ns, samples, context, name(which[c]));
    if (hill == nullptr)
      secular_potential(samples, mass, np, ns, R);
    else
      flag = secular_potential_watched(samples, mass, np, ns, hill, R);
  }
  refuse_non_finite_potential(R, body_copies, np, samples, body_slot, first_planet_slot, ns, context);
  return flag;
}

}  // namespace

int evaluate_central(const CentralOrbits& orbits, std::string_view (*name)(int), const double* mass, int np,
                     int ns, const double* hill_radius, std::string_view context, OrbitSamples& samples,
                     CentralTables& R, StepTeam* team) {
  const int first =
      evaluate_pass(orbits, {0, 1, 2, 3, 4}, name, mass, np, ns, hill_radius, context, samples, R.plus, team);
  const int second =
      evaluate_pass(orbits, {0, 5, 6, 7, 8}, name, mass, np, ns, hill_radius, context, samples, R.minus, team);
  return second != 0 ? second : first;
}

PotentialSlopes central_slopes(const CentralTables& R, const CentralSteps& h, int np) {
  PotentialSlopes s;
  for (int p = 0; p < np; ++p) {
    s.dR_de[p] = (R.plus[1][p] - R.minus[1][p]) / (2.0 * h.e);
    s.dR_di[p] = (R.plus[2][p] - R.minus[2][p]) / (2.0 * h.i);
    s.dR_dN[p] = (R.plus[3][p] - R.minus[3][p]) / (2.0 * h.N);
    s.dR_dP[p] = (R.plus[4][p] - R.minus[4][p]) / (2.0 * h.P);
    s.S_e += s.dR_de[p];
    s.S_i += s.dR_di[p];
    s.S_N += s.dR_dN[p];
    s.S_P += s.dR_dP[p];
  }
  return s;
}

}  // namespace secular
