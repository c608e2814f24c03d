#include "secular/kepler_paths.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

#include "kepler_lanes.hpp"
#include "secular/inverse_distance_sum.hpp"
#include "secular/orbit_sampling.hpp"

namespace secular {

namespace {

// From about here on an orbit may be refused (some sample never settles),
// and a refusal is met at the first such sample in the written order; the
// scalar loop goes there directly, so the lanes leave these orbits to it.
constexpr double lanes_eccentricity_limit = 0.9995;

#if defined(SUITE_X86_KERNELS)
bool processor_has_lanes() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

// Arguments along every branch of the library's sine and across its
// borders: below and above 2^-26, 0.126, 0.855469 and 2.426265, each table
// point and the midpoints between them, next to multiples of pi/2 (where
// the reduction cancels), and spread over the range the lanes take.
std::vector<double> check_arguments() {
  std::vector<double> x;
  auto around = [&](double v) {
    double below = v, above = v;
    for (int q = 0; q < 4; ++q) {
      x.push_back(below);
      x.push_back(-above);
      below = std::nextafter(below, 0.0);
      above = std::nextafter(above, 1e300);
    }
  };
  for (double v : {0x1p-26, 0.126, 0.855469, 0.8554687500000001, 2.426265, 2.4262650000000004, 105414350.0 / 2})
    around(v);
  for (int k = 0; k <= 220; ++k) around(k / 256.0);
  const double half_pi = std::atan(1.0) * 2.0;
  for (int k = 1; k <= 64; ++k) around(k * half_pi);
  for (int k = 1; k <= 24; ++k) around(std::ldexp(half_pi, k));
  std::uint64_t state = 0x9e3779b97f4a7c15u;
  for (int k = 0; k < 2048; ++k) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    const double unit = static_cast<double>(state >> 11) * 0x1p-53;
    x.push_back(unit * 16.0 - 8.0);
    x.push_back(std::ldexp(unit, static_cast<int>(state & 63) - 40));
  }
  x.push_back(0.0);
  x.push_back(-0.0);
  x.push_back(0x1p-1074);
  return x;
}

bool library_sine_matches() {
  const std::vector<double> x = check_arguments();
  std::vector<double> lanes(x.size());
  kepler_lanes::library_sine_avx2(x.data(), lanes.data(), static_cast<int>(x.size()));
  for (std::size_t k = 0; k < x.size(); ++k)
    if (std::bit_cast<std::uint64_t>(lanes[k]) != std::bit_cast<std::uint64_t>(std::sin(x[k]))) return false;
  return true;
}
#endif

// solve_kepler for each sample in order, skipping those already settled
// (none when `settled` is null); returns the first that does not settle, or
// n.
int solve_in_order(const double* M, int n, double e, double* E, const unsigned char* settled) {
  for (int k = 0; k < n; ++k) {
    if (settled != nullptr && settled[k]) continue;
    try {
      E[k] = solve_kepler(M[k], e);
    } catch (const SamplingFault&) {
      return k;
    }
  }
  return n;
}

}  // namespace

bool kepler_lanes_available() {
#if defined(SUITE_X86_KERNELS)
  static const bool available = processor_has_lanes() && library_sine_matches();
  return available;
#else
  return false;
#endif
}

KeplerPath chosen_kepler_path() {
  static const KeplerPath path = [] {
    const SumPath sum = chosen_sum_path();
    const bool wide = sum == SumPath::avx2 || sum == SumPath::avx512;
    return wide && kepler_lanes_available() ? KeplerPath::lanes : KeplerPath::scalar;
  }();
  return path;
}

int solve_kepler_in_order(const double* M, int n, double e, double* E, KeplerPath path) {
#if defined(SUITE_X86_KERNELS)
  if (path == KeplerPath::lanes && n > 0 && std::fabs(e) < lanes_eccentricity_limit &&
      kepler_lanes_available()) {
    // Starting values as solve_kepler forms them, from the lanes' sine of M.
    thread_local std::vector<double> sine;
    thread_local std::vector<int> order;
    thread_local std::vector<unsigned char> settled;
    sine.resize(n);
    order.resize(n);
    settled.assign(n, 0);
    kepler_lanes::library_sine_avx2(M, sine.data(), n);
    for (int k = 0; k < n; ++k) E[k] = kepler_starting_value(M[k], sine[k], e);
    // The slowest samples first: the substitution contracts by about
    // e |cos E| per step, so samples with sin M near 0 take longest, and
    // the lanes stay busy to the end. (A NaN counts as slow.)
    for (double& s : sine) s = std::isnan(s) ? 0.0 : std::fabs(s);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [](int a, int b) { return sine[a] < sine[b]; });
    if (kepler_lanes::substitute_avx2(M, order.data(), n, e, kepler_step_limit, E, settled.data()) < 0)
      return n;
    // Some sample did not settle: the samples not yet settled are solved in
    // order, which meets the first such sample where the written order does.
    return solve_in_order(M, n, e, E, settled.data());
  }
#else
  (void)path;
#endif
  return solve_in_order(M, n, e, E, nullptr);
}

void solve_kepler_each(const double* M, int n, double e, double* E, KeplerPath path) {
  if (solve_kepler_in_order(M, n, e, E, path) < n) throw SamplingFault(SamplingFault::Reason::kepler_step_limit);
}

}  // namespace secular
