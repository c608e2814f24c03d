#include "proper/frequency_analysis.hpp"

#include <algorithm>
#include <cmath>

namespace proper {

namespace {

constexpr int newton_steps = 8;
// Newton steps stop below this share of an FFT bin: the joint fit that
// follows takes the frequency the rest of the way.
constexpr double newton_tolerance = 1e-6;
// Fit iterations of each new term alone during the search.
constexpr int search_iterations = 3;
// The first terms found are fitted jointly during the search, the rest alone.
constexpr int joint_search_terms = 4;

// The smallest length 2^a 3^b 5^c (FFTW's fast sizes) of at least
// pad_factor x the grid.
std::size_t padded_length(std::int32_t grid_length, int pad_factor) {
  const auto want = std::max<std::size_t>(
      16, static_cast<std::size_t>(grid_length) * static_cast<std::size_t>(std::max(pad_factor, 1)));
  std::size_t best = 16;
  while (best < want) best *= 2;
  for (std::size_t p5 = 1; p5 < best; p5 *= 5)
    for (std::size_t p3 = p5; p3 < best; p3 *= 3) {
      std::size_t p = p3;
      while (p < want) p *= 2;
      best = std::min(best, p);
    }
  return best;
}

// S(omega) = sum w r exp(-i omega u) and its first two derivatives in omega.
struct WindowedSum {
  std::complex<double> s, ds, d2s;
};

WindowedSum windowed_sum(const SignalFrame& f, const std::vector<std::complex<double>>& r, double omega,
                         std::vector<std::complex<double>>& ph) {
  ph.resize(static_cast<std::size_t>(f.n));
  phasors(f, omega, ph.data());
  WindowedSum out{};
  for (std::size_t k = 0; k < static_cast<std::size_t>(f.n); ++k) {
    const std::complex<double> x = f.hann[k] * r[k] * std::conj(ph[k]);
    const double u = f.u[k];
    out.s += x;
    out.ds += std::complex<double>(0, -u) * x;
    out.d2s += (-u * u) * x;
  }
  return out;
}

}  // namespace

Term strongest_term(const SignalFrame& f, const std::vector<std::complex<double>>& r, int pad_factor,
                    AnalysisWorkspace& ws, const std::vector<double>& masked, double mask_half_width,
                    bool reuse_spectrum) {
  const std::size_t P = padded_length(f.grid_length, pad_factor);
  if (!reuse_spectrum || ws.spectrum.size() < P) {
    ws.grid.reserve(P);
    ws.spectrum.reserve(P);
    std::complex<double>* x = ws.grid.data();
    std::fill(x, x + P, std::complex<double>{});
    for (std::size_t k = 0; k < static_cast<std::size_t>(f.n); ++k) x[f.grid[k]] = f.hann[k] * r[k];
    spectral::complex_forward(P, x, ws.spectrum.data());
  }
  const std::complex<double>* X = ws.spectrum.data();
  // Bin j is the frequency j / (P step) cycles per unit, j >= P/2 negative.
  const double bin = two_pi / (static_cast<double>(P) * f.step);
  auto is_masked = [&](std::size_t j) {
    const double w = (j < P / 2 ? static_cast<double>(j) : static_cast<double>(j) - static_cast<double>(P)) * bin;
    for (double m : masked)
      if (std::abs(w - m) < mask_half_width) return true;
    return false;
  };
  std::size_t best = 0;
  double best_power = -1;
  for (std::size_t j = 0; j < P; ++j) {
    const double pw = std::norm(X[j]);
    if (pw > best_power && (masked.empty() || !is_masked(j))) {
      best_power = pw;
      best = j;
    }
  }
  if (best_power < 0) return {0.0, std::complex<double>{}};  // everything masked
  const double a0 = std::abs(X[(best + P - 1) % P]), a1 = std::abs(X[best]), a2 = std::abs(X[(best + 1) % P]);
  double offset = 0;
  const double denom = a0 - 2 * a1 + a2;
  if (denom < 0) offset = std::clamp(0.5 * (a0 - a2) / denom, -0.5, 0.5);
  const double signed_bin =
      best < P / 2 ? static_cast<double>(best) : static_cast<double>(best) - static_cast<double>(P);
  const double start = (signed_bin + offset) * bin;

  // Newton steps on |S|^2, each kept within a bin of the FFT maximum.
  double omega = start;
  std::vector<std::complex<double>>& ph = ws.fit.trial;
  WindowedSum ws_sum = windowed_sum(f, r, omega, ph);
  for (int it = 0; it < newton_steps; ++it) {
    const double d1 = 2 * (std::conj(ws_sum.s) * ws_sum.ds).real();
    const double d2 = 2 * (std::norm(ws_sum.ds) + (std::conj(ws_sum.s) * ws_sum.d2s).real());
    if (!(d2 < 0)) break;
    const double next = std::clamp(omega - d1 / d2, start - bin, start + bin);
    if (next == omega) break;
    const WindowedSum trial = windowed_sum(f, r, next, ph);
    if (std::norm(trial.s) < std::norm(ws_sum.s)) break;
    const bool small = std::abs(next - omega) < newton_tolerance * bin;
    omega = next;
    ws_sum = trial;
    if (small) break;
  }
  return {omega, ws_sum.s};  // the window sums to 1: S is the amplitude
}

const std::vector<double>& fit_weights(const SignalFrame& f, const AnalysisOptions& options,
                                       AnalysisWorkspace& ws) {
  if (options.hann_fit) {
    ws.weight = f.hann;
  } else {
    ws.weight.assign(static_cast<std::size_t>(f.n), f.n > 0 ? 1.0 / f.n : 0.0);
  }
  return ws.weight;
}

namespace {

// Whether the terms are finite and no two lie closer than min_gap; if not,
// `weaker` is the index of the weaker term of the closest pair (or of a
// non-finite one).
bool sound_terms(const std::vector<Term>& terms, double min_gap, std::size_t& weaker) {
  double closest = min_gap;
  bool sound = true;
  for (std::size_t a = 0; a < terms.size(); ++a) {
    if (!std::isfinite(terms[a].omega) || !std::isfinite(std::abs(terms[a].amplitude))) {
      weaker = a;
      return false;
    }
    for (std::size_t b = 0; b < a; ++b) {
      const double d = std::abs(terms[a].omega - terms[b].omega);
      if (d < closest) {
        closest = d;
        sound = false;
        weaker = std::abs(terms[a].amplitude) < std::abs(terms[b].amplitude) ? a : b;
      }
    }
  }
  return sound;
}

}  // namespace

std::vector<Term> analyse_signal(const SignalFrame& f, const AnalysisOptions& options,
                                 AnalysisWorkspace& ws) {
  std::vector<Term> terms;
  if (f.n < options.min_samples || f.grid_length < 2 || !(f.span > 0)) return terms;
  const std::vector<double>& w = fit_weights(f, options, ws);
  const double min_gap = two_pi * options.min_separation / f.span;
  // The search fits each new term alone on the residual of the others (a
  // frame holding the residual); the joint fit of the whole list follows.
  SignalFrame rest = f;
  std::vector<std::complex<double>> residual(f.z.begin(), f.z.end());
  std::vector<std::complex<double>> ph(static_cast<std::size_t>(f.n));
  std::vector<double> masked, dropped;  // masked: the accepted terms and the dropped candidates
  double first = 0;
  bool same_residual = false;
  for (int tried = 0; tried < options.max_candidates && static_cast<int>(terms.size()) < options.max_terms;
       ++tried) {
    const Term next = strongest_term(f, residual, options.pad_factor, ws, masked, min_gap, same_residual);
    same_residual = true;  // until a term is accepted
    const double amp = std::abs(next.amplitude);
    if (!std::isfinite(amp) || !(amp > 0)) break;
    if (!terms.empty() && amp < options.relative_threshold * first) break;
    std::vector<Term> one{next};
    std::vector<Term> joint;
    if (static_cast<int>(terms.size()) < joint_search_terms) {
      // The strong terms are fitted jointly as they come: their leakage into
      // one another would otherwise leave lines in the residual.
      joint = terms;
      joint.push_back(next);
      fit_terms(f, w, joint, std::min(options.max_iterations, search_iterations), ws.fit, {}, min_gap, false);
      one[0] = joint.back();
    } else {
      rest.z = residual;
      fit_terms(rest, w, one, std::min(options.max_iterations, search_iterations), ws.fit, {}, 0, false);
    }
    bool near = !std::isfinite(one[0].omega) || !std::isfinite(std::abs(one[0].amplitude));
    for (std::size_t j = 0; j < terms.size(); ++j) {
      const double other = joint.empty() ? terms[j].omega : joint[j].omega;
      near = near || std::abs(other - one[0].omega) < min_gap || !std::isfinite(other);
    }
    if (near) {
      // Two terms within a resolution width are one: the candidate is
      // dropped, its band masked, and the search goes on.
      dropped.push_back(next.omega);
      masked.push_back(next.omega);
      continue;
    }
    if (!terms.empty() && std::abs(one[0].amplitude) < options.relative_threshold * first) break;
    if (joint.empty()) {
      terms.push_back(one[0]);
    } else {
      terms = std::move(joint);
    }
    if (terms.size() == 1) first = std::abs(terms[0].amplitude);
    residual = ws.fit.residual;
    same_residual = false;
    masked = dropped;
    for (const Term& t : terms) masked.push_back(t.omega);
  }
  // The joint fit; a pair that it pulls within a resolution width is one
  // term: the weaker goes and the rest is fitted again.
  std::vector<Term> joint = terms;
  while (!joint.empty()) {
    fit_terms(f, w, joint, options.max_iterations, ws.fit, {}, min_gap);
    std::size_t weaker = 0;
    bool sound = sound_terms(joint, min_gap, weaker);
    if (sound) {
      // A term that the joint fit leaves below the threshold was a trace of
      // the others' leakage in the search.
      double strongest = 0;
      for (const Term& t : joint) strongest = std::max(strongest, std::abs(t.amplitude));
      for (std::size_t j = 0; j < joint.size(); ++j)
        if (std::abs(joint[j].amplitude) < options.relative_threshold * strongest &&
            (sound || std::abs(joint[j].amplitude) < std::abs(joint[weaker].amplitude))) {
          sound = false;
          weaker = j;
        }
    }
    if (sound) break;
    // The fit goes on from where it stopped without the weaker term (from the
    // search's values if it has run off to non-finite ones); the two lists
    // keep the same order.
    bool finite = true;
    for (const Term& t : joint) finite = finite && std::isfinite(t.omega) && std::isfinite(std::abs(t.amplitude));
    if (!finite) joint = terms;
    joint.erase(joint.begin() + static_cast<std::ptrdiff_t>(weaker));
    terms.erase(terms.begin() + static_cast<std::ptrdiff_t>(weaker));
  }
  terms = std::move(joint);
  if (terms.empty()) ws.fit.residual.assign(f.z.begin(), f.z.end());
  std::stable_sort(terms.begin(), terms.end(), [](const Term& a, const Term& b) {
    return std::abs(a.amplitude) > std::abs(b.amplitude);
  });
  return terms;
}

}  // namespace proper
