#include "proper/signal_frame.hpp"

#include <cmath>

namespace proper {

namespace {

constexpr std::int32_t resync_steps = 64;

}  // namespace

SignalFrame make_frame(const ComplexSignal& s, std::size_t first, std::size_t last) {
  SignalFrame f;
  f.n = static_cast<std::int32_t>(last - first);
  if (f.n <= 0) return f;
  const double t0 = s.t[first];
  const double t1 = s.t[last - 1];
  f.span = t1 - t0;
  f.t_ref = t0 + 0.5 * f.span;
  f.u.resize(static_cast<std::size_t>(f.n));
  f.hann.resize(static_cast<std::size_t>(f.n));
  f.z.assign(s.value.begin() + static_cast<std::ptrdiff_t>(first),
             s.value.begin() + static_cast<std::ptrdiff_t>(last));
  f.grid.resize(static_cast<std::size_t>(f.n));
  const std::int32_t i0 = s.index[first];
  f.grid_length = s.index[last - 1] - i0 + 1;
  f.step = f.grid_length > 1 ? f.span / (f.grid_length - 1) : 0.0;
  double sum = 0;
  bool uniform = f.grid_length > 1;
  for (std::int32_t k = 0; k < f.n; ++k) {
    const auto j = static_cast<std::size_t>(k);
    f.u[j] = s.t[first + j] - f.t_ref;
    f.grid[j] = s.index[first + j] - i0;
    const double w = f.span > 0 ? 1 + std::cos(f.u[j] * two_pi / f.span) : 1.0;
    f.hann[j] = w;
    sum += w;
    const double on_grid = t0 + f.grid[j] * f.step;
    if (std::abs(s.t[first + j] - on_grid) > 1e-9 * f.step) uniform = false;
  }
  if (!(sum > 0)) {  // a single sample, or all weight at the two ends
    for (double& w : f.hann) w = 1.0;
    sum = f.n;
  }
  for (double& w : f.hann) w /= sum;
  f.uniform = uniform;
  return f;
}

void phasors(const SignalFrame& f, double omega, std::complex<double>* out) {
  if (!f.uniform) {
    for (std::int32_t k = 0; k < f.n; ++k) {
      const double a = omega * f.u[static_cast<std::size_t>(k)];
      out[k] = {std::cos(a), std::sin(a)};
    }
    return;
  }
  // u_k = u_0 + grid_k * step: advance over the grid, write where a sample lies.
  const double u0 = f.u[0];
  const std::complex<double> advance{std::cos(omega * f.step), std::sin(omega * f.step)};
  std::complex<double> e{};
  std::int32_t g = -1;  // grid position that e belongs to
  for (std::int32_t k = 0; k < f.n; ++k) {
    const std::int32_t target = f.grid[static_cast<std::size_t>(k)];
    while (g < target) {
      ++g;
      if (g % resync_steps == 0) {
        const double a = omega * (u0 + g * f.step);
        e = {std::cos(a), std::sin(a)};
      } else {
        e = {e.real() * advance.real() - e.imag() * advance.imag(),
             e.real() * advance.imag() + e.imag() * advance.real()};
      }
    }
    out[k] = e;
  }
}

}  // namespace proper
