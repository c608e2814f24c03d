#include "wisdom_holman.hpp"

#include <cmath>

namespace nbody {

namespace {

// sum_j G m_j v_j: the planets' momentum times G.
Vec3 momentum(const WhSystem& s) {
  Vec3 p;
  for (std::size_t j = 0; j < s.gm.size(); ++j) p = p + s.gm[j] * s.v[j];
  return p;
}

void kick(WhSystem& s, double dt) {
  const std::size_t n = s.gm.size();
  std::vector<Vec3> acc(n);
  for (std::size_t j = 0; j < n; ++j)
    for (std::size_t k = j + 1; k < n; ++k) {
      const Vec3 d = s.r[k] - s.r[j];
      const double r2 = dot(d, d);
      const double inv3 = 1.0 / (r2 * std::sqrt(r2));
      acc[j] = acc[j] + (s.gm[k] * inv3) * d;
      acc[k] = acc[k] - (s.gm[j] * inv3) * d;
    }
  for (std::size_t j = 0; j < n; ++j) s.v[j] = s.v[j] + dt * acc[j];
  for (std::size_t p = 0; p < s.pr.size(); ++p) {
    Vec3 a;
    for (std::size_t k = 0; k < n; ++k) {
      const Vec3 d = s.r[k] - s.pr[p];
      const double r2 = dot(d, d);
      a = a + (s.gm[k] / (r2 * std::sqrt(r2))) * d;
    }
    s.pv[p] = s.pv[p] + dt * a;
  }
}

// The central body's jump: every position moves by dt sum(m v) / m0.
void jump(WhSystem& s, double dt) {
  const Vec3 shift = (dt / s.gm0) * momentum(s);
  for (Vec3& r : s.r) r = r + shift;
  for (Vec3& r : s.pr) r = r + shift;
}

bool drift(WhSystem& s, double dt) {
  bool ok = true;
  for (std::size_t j = 0; j < s.r.size(); ++j) ok = kepler_drift(s.r[j], s.v[j], s.gm0, dt) && ok;
  for (std::size_t j = 0; j < s.pr.size(); ++j) ok = kepler_drift(s.pr[j], s.pv[j], s.gm0, dt) && ok;
  return ok;
}

}  // namespace

WhSystem make_system(double gm0, const std::vector<double>& gm, const std::vector<State>& planets,
                     const std::vector<State>& particles) {
  WhSystem s;
  s.gm0 = gm0;
  s.gm = gm;
  // The central body's barycentric velocity V0 = -sum m_j vh_j / (m0 + sum m_j).
  Vec3 p;
  double total = gm0;
  for (std::size_t j = 0; j < gm.size(); ++j) {
    p = p + gm[j] * planets[j].v;
    total += gm[j];
  }
  const Vec3 v0 = (-1.0 / total) * p;
  for (const State& st : planets) {
    s.r.push_back(st.r);
    s.v.push_back(st.v + v0);
  }
  for (const State& st : particles) {
    s.pr.push_back(st.r);
    s.pv.push_back(st.v + v0);
  }
  return s;
}

bool advance(WhSystem& s, double dt, long steps) {
  bool ok = true;
  // The closing half kick of a step and the opening one of the next are one.
  kick(s, 0.5 * dt);
  for (long k = 0; k < steps; ++k) {
    jump(s, 0.5 * dt);
    ok = drift(s, dt) && ok;
    jump(s, 0.5 * dt);
    kick(s, k + 1 < steps ? dt : 0.5 * dt);
  }
  s.time += dt * static_cast<double>(steps);
  return ok;
}

State planet_state(const WhSystem& s, std::size_t j) {
  // Heliocentric velocity: barycentric minus the central body's, V0 = -sum m v / m0.
  return {s.r[j], s.v[j] + (1.0 / s.gm0) * momentum(s)};
}

State particle_state(const WhSystem& s, std::size_t j) {
  return {s.pr[j], s.pv[j] + (1.0 / s.gm0) * momentum(s)};
}

double energy(const WhSystem& s) {
  // H = sum p^2 / 2m - sum G m0 m / r - sum G m m' / r' + |sum p|^2 / 2 m0, times G.
  double h = 0;
  const std::size_t n = s.gm.size();
  for (std::size_t j = 0; j < n; ++j) {
    h += 0.5 * s.gm[j] * dot(s.v[j], s.v[j]) - s.gm0 * s.gm[j] / std::sqrt(dot(s.r[j], s.r[j]));
    for (std::size_t k = j + 1; k < n; ++k) {
      const Vec3 d = s.r[k] - s.r[j];
      h -= s.gm[j] * s.gm[k] / std::sqrt(dot(d, d));
    }
  }
  const Vec3 p = momentum(s);
  h += 0.5 * dot(p, p) / s.gm0;
  return h;
}

}  // namespace nbody
