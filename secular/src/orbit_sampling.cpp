#include "secular/orbit_sampling.hpp"

#include <cmath>
#include <cstdint>
#include <exception>
#include <vector>

#include "secular/secular_constants.hpp"

namespace secular {

const char* describe(SamplingFault::Reason reason) {
  switch (reason) {
    case SamplingFault::Reason::non_finite_element: return "an orbital element is not a finite number";
    case SamplingFault::Reason::eccentricity_too_large: return "the eccentricity is not below 1 in magnitude";
    case SamplingFault::Reason::kepler_step_limit:
      return "the eccentricity is too close to 1 for the substitution of Kepler's equation to settle: near "
             "aphelion its iterates stay more than 1e-12 apart";
    case SamplingFault::Reason::anomaly_out_of_reach:
      return "the longitude of perihelion is so large that whole turns are lost in its rounding";
  }
  return "the orbit cannot be sampled";
}

SamplingFault::SamplingFault(Reason reason) : std::runtime_error(describe(reason)), reason(reason) {}

double kepler_starting_value(double M, double sin_M, double e) {
  const double s = sin_M >= 0.0 ? 1.0 : -1.0;
  return M + 0.85 * s * e;
}

double solve_kepler(double M, double e) {
  double E_prev = kepler_starting_value(M, std::sin(M), e);
  for (long step = 0; step < kepler_step_limit; ++step) {
    const double E_next = M + e * std::sin(E_prev);
    // A difference that is not a number fails the test and ends the loop too.
    if (!(std::fabs(E_next - E_prev) > 1e-12)) return E_next;
    E_prev = E_next;
  }
  throw SamplingFault(SamplingFault::Reason::kepler_step_limit);
}

namespace {

void check_orbit(const SecularOrbit& o) {
  if (!std::isfinite(o.a) || !std::isfinite(o.e) || !std::isfinite(o.i) || !std::isfinite(o.N) ||
      !std::isfinite(o.P))
    throw SamplingFault(SamplingFault::Reason::non_finite_element);
  if (!(std::fabs(o.e) < 1.0)) throw SamplingFault(SamplingFault::Reason::eccentricity_too_large);
}

// Magnitude of |M| after the run of turns that keep it in its binade
// [low, 2 low), from 256 on: there every turn rounds |M| - two_pi to the
// binade's spacing u, which is more than twice two_pi's lowest bit, so
// two_pi/u is never a whole or a half number and every such turn takes away
// the same multiple of u, nearbyint(two_pi/u)*u. Turn i stays in the binade
// while the exact |M_(i-1)| - two_pi >= low. Returns 0 when no turn of the
// run stays in the binade.
double turns_within_binade(double magnitude) {
  int exponent;
  std::frexp(magnitude, &exponent);  // magnitude in [2^(exponent-1), 2^exponent)
  const double u = std::ldexp(1.0, exponent - 53);
  const double turn_in_u = two_pi / u;  // exact: a power-of-two scaling
  const auto d = static_cast<std::int64_t>(std::nearbyint(turn_in_u));
  const auto c = static_cast<std::int64_t>(std::ceil(turn_in_u));
  const auto m = static_cast<std::int64_t>(magnitude / u);  // below 2^53
  const std::int64_t low = std::int64_t{1} << 52;
  if (d == 0 || m - low < c) return 0.0;
  const std::int64_t turns = (m - low - c) / d + 1;
  return static_cast<double>(m - turns * d) * u;
}

}  // namespace

// Both tests are strict, so 2pi stays. Runs of turns within a binade are
// taken at once (above), the rest one by one, so the result is bit for bit
// the turn-by-turn one and a huge finite P costs a few steps per binade.
double reduce_mean_anomaly(double M) {
  while (M > two_pi) {
    if (M >= 256.0) {
      if (const double rest = turns_within_binade(M); rest != 0.0) {
        M = rest;
        continue;
      }
    }
    const double next = M - two_pi;
    if (next == M) throw SamplingFault(SamplingFault::Reason::anomaly_out_of_reach);
    M = next;
  }
  while (M < 0.0) {
    if (M <= -256.0) {
      if (const double rest = turns_within_binade(-M); rest != 0.0) {
        M = -rest;
        continue;
      }
    }
    const double next = M + two_pi;
    if (next == M) throw SamplingFault(SamplingFault::Reason::anomaly_out_of_reach);
    M = next;
  }
  return M;
}

void sample_orbit(const SecularOrbit& orbit, int slot, int ns, OrbitSamples& samples) {
  sample_orbit_part(orbit, slot, ns, 0, ns, samples);
}

void sample_orbit_part(const SecularOrbit& orbit, int slot, int ns, int k_begin, int k_end,
                       OrbitSamples& samples) {
  sample_orbit_part(orbit, slot, ns, k_begin, k_end, samples, chosen_kepler_path());
}

namespace {

// What every sample of one ring shares.
struct RingFrame {
  double a, e, cos_N, sin_N, cos_i, sin_i, p_minus_n;
  double *xs, *ys, *zs;
  int ns;

  RingFrame(const SecularOrbit& orbit, int slot, int ns, OrbitSamples& samples)
      : a(orbit.a),
        e(orbit.e),
        cos_N(std::cos(orbit.N)),
        sin_N(std::sin(orbit.N)),
        cos_i(std::cos(orbit.i)),
        sin_i(std::sin(orbit.i)),
        p_minus_n(orbit.P - orbit.N),
        xs(samples.x[slot].data()),
        ys(samples.y[slot].data()),
        zs(samples.z[slot].data()),
        ns(ns) {}

  // Sample k sits at longitude (k+1)/ns turns.
  double mean_anomaly(int k, double P) const {
    const double j = static_cast<double>(k + 1);
    const double lambda = (j / static_cast<double>(ns)) * two_pi;
    return reduce_mean_anomaly(lambda - P);
  }

  void place(int k, double M, double E) const {
    const double cos_E = std::cos(E);
    double f = std::acos((cos_E - e) / (1.0 - e * cos_E));
    if (M > pi) f = two_pi - f;  // the test is on M, not on E
    const double r = a * (1.0 - e * cos_E);
    const double u = p_minus_n + f;
    const double cos_u = std::cos(u), sin_u = std::sin(u);
    xs[k] = r * (cos_u * cos_N - cos_i * sin_u * sin_N);
    ys[k] = r * (cos_u * sin_N + cos_i * sin_u * cos_N);
    zs[k] = r * sin_u * sin_i;
  }
};

// Sample by sample, as written: the reference, and the path on which a fault
// is met at the sample where it arises.
void sample_one_by_one(const SecularOrbit& orbit, const RingFrame& ring, int k_begin, int k_end) {
  for (int k = k_begin; k < k_end; ++k) {
    const double M = ring.mean_anomaly(k, orbit.P);
    ring.place(k, M, solve_kepler(M, ring.e));
  }
}

}  // namespace

void sample_orbit_part(const SecularOrbit& orbit, int slot, int ns, int k_begin, int k_end,
                       OrbitSamples& samples, KeplerPath path) {
  check_orbit(orbit);
  const RingFrame ring(orbit, slot, ns, samples);
  if (path == KeplerPath::scalar || k_end <= k_begin) {
    sample_one_by_one(orbit, ring, k_begin, k_end);
    return;
  }
  // The ring's mean anomalies, its Kepler solutions in lanes, then the
  // positions up to the first sample refused, as the written order leaves
  // the slot, and the refusal of that sample.
  const int n = k_end - k_begin;
  thread_local std::vector<double> M, E;
  M.resize(n);
  E.resize(n);
  int reduced = n;
  std::exception_ptr reduction_fault;
  for (int q = 0; q < n; ++q) {
    try {
      M[q] = ring.mean_anomaly(k_begin + q, orbit.P);
    } catch (const SamplingFault&) {
      reduced = q;
      reduction_fault = std::current_exception();
      break;
    }
  }
  const int solved = solve_kepler_in_order(M.data(), reduced, ring.e, E.data(), path);
  for (int q = 0; q < solved; ++q) ring.place(k_begin + q, M[q], E[q]);
  if (solved < reduced) throw SamplingFault(SamplingFault::Reason::kepler_step_limit);
  if (reduction_fault) std::rethrow_exception(reduction_fault);
}

}  // namespace secular
