#include "orbital_elements.hpp"

#include <cmath>

namespace nbody {

namespace {

constexpr double pi = 3.141592653589793;
constexpr double deg = pi / 180.0;

double turn(double degrees) {
  double x = std::fmod(degrees, 360.0);
  if (x < 0) x += 360.0;
  return x >= 360.0 ? 0.0 : x;
}

// Kepler's equation E - e sin E = M by Newton's method.
double eccentric_anomaly(double m, double e) {
  double x = m + e * std::sin(m);
  for (int k = 0; k < 60; ++k) {
    const double dx = (x - e * std::sin(x) - m) / (1.0 - e * std::cos(x));
    x -= dx;
    if (std::abs(dx) < 1e-15) break;
  }
  return x;
}

}  // namespace

State state_from_elements(const Elements& el, double mu) {
  const double E = eccentric_anomaly(el.mean_anomaly * deg, el.e);
  const double b = el.a * std::sqrt(1.0 - el.e * el.e);
  const double n = std::sqrt(mu / (el.a * el.a * el.a));
  const double r = el.a * (1.0 - el.e * std::cos(E));
  // In the orbit's plane, x towards perihelion.
  const double x = el.a * (std::cos(E) - el.e), y = b * std::sin(E);
  const double vx = -el.a * el.a * n / r * std::sin(E), vy = el.a * b * n / r * std::cos(E);
  const double cO = std::cos(el.node * deg), sO = std::sin(el.node * deg);
  const double cw = std::cos(el.argper * deg), sw = std::sin(el.argper * deg);
  const double ci = std::cos(el.i * deg), si = std::sin(el.i * deg);
  // Rotations by argper, i and node (M & D eq. 2.122).
  const Vec3 px{cO * cw - sO * sw * ci, sO * cw + cO * sw * ci, sw * si};
  const Vec3 py{-cO * sw - sO * cw * ci, -sO * sw + cO * cw * ci, cw * si};
  return {x * px + y * py, vx * px + vy * py};
}

Elements elements_from_state(const State& s, double mu) {
  Elements el;
  const double r = std::sqrt(dot(s.r, s.r));
  const double v2 = dot(s.v, s.v);
  const Vec3 h = cross(s.r, s.v);
  const double hn = std::sqrt(dot(h, h));
  el.a = 1.0 / (2.0 / r - v2 / mu);
  // Eccentricity vector: (v x h) / mu - r / |r|.
  const Vec3 ev = (1.0 / mu) * cross(s.v, h) - (1.0 / r) * s.r;
  el.e = std::sqrt(dot(ev, ev));
  el.i = std::atan2(std::sqrt(h.x * h.x + h.y * h.y), h.z) / deg;
  const double node = std::atan2(h.x, -h.y);
  el.node = turn(node / deg);
  // Argument of latitude of the body and of perihelion, in the orbit's plane.
  const Vec3 nhat{std::cos(node), std::sin(node), 0.0};
  const Vec3 m = (1.0 / hn) * cross(h, nhat);  // in-plane, 90 degrees ahead of the node
  const double u_peri = std::atan2(dot(ev, m), dot(ev, nhat));
  const double u_body = std::atan2(dot(s.r, m), dot(s.r, nhat));
  el.argper = turn(u_peri / deg);
  const double f = u_body - u_peri;  // true anomaly
  const double E = 2.0 * std::atan2(std::sqrt(1.0 - el.e) * std::sin(0.5 * f),
                                    std::sqrt(1.0 + el.e) * std::cos(0.5 * f));
  el.mean_anomaly = turn((E - el.e * std::sin(E)) / deg);
  return el;
}

}  // namespace nbody
