#include "kepler_drift.hpp"

#include <cmath>

namespace nbody {

namespace {
constexpr int max_newton_steps = 50;
}  // namespace

bool kepler_drift(Vec3& r, Vec3& v, double mu, double dt) {
  const double r0 = std::sqrt(dot(r, r));
  const double v2 = dot(v, v);
  const double alpha = 2.0 / r0 - v2 / mu;  // 1 / a
  if (!(alpha > 0)) return false;
  const double a = 1.0 / alpha;
  const double n = std::sqrt(mu * alpha * alpha * alpha);
  const double ec = 1.0 - r0 * alpha;              // e cos E0
  const double es = dot(r, v) / (n * a * a);       // e sin E0
  const double dm = n * dt;                        // mean anomaly advanced
  // Solve x - ec sin x + es (1 - cos x) = dm for x = E - E0 by Halley's
  // method from the series x = dm / (1 - ec) - es dm^2 / (2 (1 - ec)^3): two
  // or three steps for the steps of a twentieth of an orbit used here. The
  // last step is small enough that its sine and cosine follow from the
  // previous ones to rounding.
  const double q = 1.0 - ec;
  double x = dm / q - es * dm * dm / (2.0 * q * q * q);
  double s = std::sin(x), c = std::cos(x);
  bool done = false;
  for (int k = 0; k < max_newton_steps; ++k) {
    const double f = x - ec * s + es * (1.0 - c) - dm;
    const double fp = 1.0 - ec * c + es * s;
    const double fpp = ec * s + es * c;
    const double newton = -f / fp;
    const double dx = -f / (fp + 0.5 * newton * fpp);
    x += dx;
    if (std::abs(dx) < 1e-9) {
      // sin and cos of x + dx to O(dx^3) ~ 1e-27.
      const double c1 = 1.0 - 0.5 * dx * dx;
      const double s0 = s;
      s = s0 * c1 + c * dx;
      c = c * c1 - s0 * dx;
      done = true;
      break;
    }
    s = std::sin(x);
    c = std::cos(x);
  }
  if (!done) return false;
  const double f = 1.0 - a / r0 * (1.0 - c);
  const double g = dt - (x - s) / n;
  const Vec3 r1 = f * r + g * v;
  const double r1n = a * (1.0 - ec * c + es * s);
  const double fdot = -a * a * n * s / (r1n * r0);
  const double gdot = 1.0 - a / r1n * (1.0 - c);
  v = fdot * r + gdot * v;
  r = r1;
  return true;
}

}  // namespace nbody
