#include "proper/signal_frame.hpp"

#include <algorithm>
#include <cmath>

namespace proper {

namespace {

// A block of 256 grid steps; its table of phasors is built from 16 coarse and
// 16 fine ones.
constexpr std::int32_t fine_steps = 16;
constexpr std::int32_t block_steps = fine_steps * fine_steps;

std::complex<double> product(std::complex<double> a, std::complex<double> b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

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
  // u = u_0 + (block_steps b + j) step: the phasor of the block's start
  // times that of j steps, j = 16 c + d taken as the product of two from
  // sin and cos.
  std::complex<double> coarse[fine_steps], fine[fine_steps], within[block_steps];
  for (std::int32_t j = 0; j < fine_steps; ++j) {
    const double a = omega * (j * f.step);
    fine[j] = {std::cos(a), std::sin(a)};
    const double b = omega * ((j * fine_steps) * f.step);
    coarse[j] = {std::cos(b), std::sin(b)};
  }
  for (std::int32_t j = 0; j < block_steps; ++j)
    within[j] = product(coarse[j / fine_steps], fine[j % fine_steps]);
  const double u0 = f.u[0];
  if (f.grid_length == f.n) {
    // No gaps (grid[k] = k): block by block, the same products in a loop
    // that the compiler can vectorise.
    for (std::int32_t b = 0; b * block_steps < f.n; ++b) {
      const double a = omega * (u0 + (b * block_steps) * f.step);
      const std::complex<double> start{std::cos(a), std::sin(a)};
      const std::int32_t count = std::min(block_steps, f.n - b * block_steps);
      std::complex<double>* o = out + b * block_steps;
      for (std::int32_t j = 0; j < count; ++j) o[j] = product(start, within[j]);
    }
    return;
  }
  std::int32_t block = -1;
  std::complex<double> start{};
  for (std::int32_t k = 0; k < f.n; ++k) {
    const std::int32_t g = f.grid[static_cast<std::size_t>(k)];
    if (g / block_steps != block) {
      block = g / block_steps;
      const double a = omega * (u0 + (block * block_steps) * f.step);
      start = {std::cos(a), std::sin(a)};
    }
    out[k] = product(start, within[g % block_steps]);
  }
}

}  // namespace proper
