#include "secular/kepler_paths.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "kepler_lanes.hpp"
#include "lanes/library_sincos.hpp"
#include "secular/inverse_distance_sum.hpp"
#include "secular/orbit_sampling.hpp"

namespace secular {

namespace {

// From about here on an orbit may be refused (some sample never settles),
// and a refusal is met at the first such sample in the written order; the
// scalar loop goes there directly, so the lanes leave these orbits to it.
constexpr double lanes_eccentricity_limit = 0.9995;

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

// The lanes' sine is the shared library lanes' sine, so their one check
// against the library decides.
bool kepler_lanes_available() {
#if defined(SUITE_X86_KERNELS)
  return lanes::library_lanes_available();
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
    lanes::library_sine_avx2(M, sine.data(), n);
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
