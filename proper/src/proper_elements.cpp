#include "proper/proper_elements.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace proper {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr int window_iterations = 6;

// The larger of two uncertainties, either of which may be unknown (NaN).
double larger(double a, double b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return std::max(a, b);
}

double sample_deviation(const std::vector<double>& v) {
  if (v.size() < 2) return nan;
  double mean = 0;
  for (double x : v) mean += x;
  mean /= static_cast<double>(v.size());
  double ss = 0;
  for (double x : v) ss += (x - mean) * (x - mean);
  return std::sqrt(ss / static_cast<double>(v.size() - 1));
}

// The mean over the frame of |z - sum of the forced terms|: the modulus of
// the free oscillation as the synthetic-proper-element catalogues take it.
double mean_free_modulus(const SignalFrame& f, const std::vector<std::complex<double>>& z,
                         const std::vector<Term>& terms, const std::vector<char>& forced,
                         std::vector<std::complex<double>>& ph) {
  const auto n = static_cast<std::size_t>(f.n);
  std::vector<std::complex<double>> free(z.begin(), z.end());
  ph.resize(n);
  for (std::size_t j = 0; j < terms.size(); ++j) {
    if (!forced[j]) continue;
    phasors(f, terms[j].omega, ph.data());
    for (std::size_t k = 0; k < n; ++k) free[k] -= terms[j].amplitude * ph[k];
  }
  double sum = 0;
  for (std::size_t k = 0; k < n; ++k) sum += std::abs(free[k]);
  return n > 0 ? sum / static_cast<double>(n) : nan;
}

// The spread of a line's fitted amplitude (one component) that the
// residual r causes: half the mean of |(1/n) sum r e^(-i w u)|^2 over
// frequencies 2 to 5 resolution widths either side of the line (at the line
// itself the fit leaves none). A white residual gives the covariance's
// value; one made of lines away from this one gives what leaks from them.
double band_spread(const SignalFrame& f, const std::vector<std::complex<double>>& r, double omega,
                   std::vector<std::complex<double>>& ph) {
  const auto n = static_cast<std::size_t>(f.n);
  if (n == 0 || !(f.span > 0) || r.size() < n) return nan;
  ph.resize(n);
  double power = 0;
  int count = 0;
  for (int m = -5; m <= 5; ++m) {
    if (m > -2 && m < 2) continue;
    phasors(f, omega + two_pi * m / f.span, ph.data());
    std::complex<double> c = 0;
    for (std::size_t k = 0; k < n; ++k) c += r[k] * std::conj(ph[k]);
    c /= static_cast<double>(n);
    power += std::norm(c);
    ++count;
  }
  return std::sqrt(0.5 * power / count);
}

SignalResult analyse_one(const ComplexSignal& sig, const std::vector<Fundamental>& own,
                         const std::vector<Fundamental>& others, const ProperOptions& opt,
                         AnalysisWorkspace& ws) {
  SignalResult out;
  const std::size_t n = sig.t.size();
  // The analysis needs times that increase: a history whose epoch times do
  // not gives the object no terms rather than a meaningless fit.
  const bool increasing = std::adjacent_find(sig.t.begin(), sig.t.end(),
                                             [](double a, double b) { return !(b > a); }) == sig.t.end();
  if (n == 0 || !increasing) {
    out.flag = flag_no_free;
    return out;
  }
  const SignalFrame full = make_frame(sig, 0, n);
  const std::vector<Term> terms = analyse_signal(full, opt.analysis, ws);
  const std::size_t K = terms.size();
  const double to_arcsec = arcsec_per_turn / (two_pi * opt.years_per_unit);

  // Names first: they do not depend on the uncertainties.
  IdentificationRules rules;
  rules.tolerance = opt.tolerance;
  rules.resolution = full.span > 0 ? arcsec_per_turn / (full.span * opt.years_per_unit) : nan;
  rules.unresolved_widths = opt.unresolved_widths;
  std::vector<TermEstimate> estimates(K);
  for (std::size_t j = 0; j < K; ++j) estimates[j] = {terms[j].omega * to_arcsec, std::abs(terms[j].amplitude), nan, nan};
  const Identification named = identify_terms(estimates, own, others, rules);
  std::vector<char> forced(K, 0);
  for (std::size_t j = 0; j < K; ++j) forced[j] = named.label[j] != "-" && named.label[j] != "free";
  const int free = named.free;
  std::vector<std::complex<double>> ph;
  const double free_modulus = free >= 0 ? mean_free_modulus(full, full.z, terms, forced, ph) : nan;

  // The whole span's covariance, scaled by its residual.
  const std::vector<TermSpread> spread =
      K > 0 ? fit_covariance(full, fit_weights(full, opt.analysis, ws), terms, ws.fit) : std::vector<TermSpread>{};
  const double free_band =
      K > 0 && free >= 0 ? band_spread(full, ws.fit.residual, terms[static_cast<std::size_t>(free)].omega, ph) : nan;

  // Running windows with the whole span's term list: every term keeps its
  // frequency but the free one's; a term within the window's resolution
  // width of a stronger one is held at its whole-span value (the window
  // cannot part them), the others' amplitudes are fitted.
  std::vector<std::vector<double>> w_arcsec(K), w_amp(K);
  std::vector<double> w_modulus;
  double first_modulus = nan, last_modulus = nan;  // of the first and the last window
  const double width = opt.window_fraction * full.span;
  for (int w = 0; w < opt.windows && K > 0; ++w) {
    const double start = sig.t[0] + (opt.windows > 1 ? (full.span - width) * w / (opt.windows - 1) : 0.0);
    const auto first =
        static_cast<std::size_t>(std::lower_bound(sig.t.begin(), sig.t.end(), start) - sig.t.begin());
    const auto last =
        static_cast<std::size_t>(std::upper_bound(sig.t.begin(), sig.t.end(), start + width) - sig.t.begin());
    if (last <= first ||
        last - first < std::max<std::size_t>(static_cast<std::size_t>(opt.analysis.min_samples), 3 * K + 1))
      continue;
    SignalFrame frame = make_frame(sig, first, last);
    if (!(frame.span > 0)) continue;
    const double gap = two_pi * opt.analysis.min_separation / frame.span;
    std::vector<Term> local = terms;
    for (Term& t : local) {
      const double a = t.omega * (frame.t_ref - full.t_ref);
      t.amplitude *= std::complex<double>(std::cos(a), std::sin(a));
    }
    std::vector<char> fitted(K, 0);
    std::vector<std::size_t> fitted_index;
    const double strongest = K > 0 ? std::abs(terms[0].amplitude) : 0.0;
    for (std::size_t j = 0; j < K; ++j) {
      // Terms weaker than window_share of the strongest barely move the
      // free one: they are held too, which keeps the windows cheap.
      bool apart = static_cast<int>(j) == free || std::abs(terms[j].amplitude) >= opt.window_share * strongest;
      for (std::size_t i : fitted_index) apart = apart && std::abs(local[j].omega - local[i].omega) >= gap;
      if (apart) {
        fitted[j] = 1;
        fitted_index.push_back(j);
      }
    }
    if (free >= 0 && !fitted[static_cast<std::size_t>(free)]) continue;
    const std::vector<std::complex<double>> window_z = frame.z;
    ph.resize(static_cast<std::size_t>(frame.n));
    for (std::size_t j = 0; j < K; ++j) {
      if (fitted[j]) continue;
      phasors(frame, local[j].omega, ph.data());
      for (std::size_t k = 0; k < ph.size(); ++k) frame.z[k] -= local[j].amplitude * ph[k];
    }
    std::vector<Term> fit;
    std::vector<char> fixed;
    for (std::size_t j : fitted_index) {
      fit.push_back(local[j]);
      fixed.push_back(static_cast<int>(j) != free);
    }
    // Only the free frequency moves: with Newton's steps a few suffice, and
    // a window that needs more is one whose free frequency wanders across a
    // rugged sum of squares (a chaotic object), whose spread the
    // uncertainty should show anyway.
    fit_terms(frame, fit_weights(frame, opt.analysis, ws), fit, std::min(opt.analysis.max_iterations, window_iterations),
              ws.fit, fixed);
    bool finite = true;
    for (const Term& t : fit) finite = finite && std::isfinite(t.omega) && std::isfinite(std::abs(t.amplitude));
    if (!finite) continue;
    for (std::size_t i = 0; i < fitted_index.size(); ++i) local[fitted_index[i]] = fit[i];
    for (std::size_t i = 0; i < fitted_index.size(); ++i) {
      const std::size_t j = fitted_index[i];
      w_arcsec[j].push_back(local[j].omega * to_arcsec);
      w_amp[j].push_back(std::abs(local[j].amplitude));
    }
    if (free >= 0) {
      w_modulus.push_back(mean_free_modulus(frame, window_z, local, forced, ph));
      if (w == 0) first_modulus = w_modulus.back();
      if (w == opt.windows - 1) last_modulus = w_modulus.back();
    }
  }

  out.terms.resize(K);
  for (std::size_t j = 0; j < K; ++j) {
    FoundTerm& f = out.terms[j];
    f.cycles = terms[j].omega / (two_pi * opt.years_per_unit);
    f.arcsec = terms[j].omega * to_arcsec;
    f.amplitude = std::abs(terms[j].amplitude);
    double phase = (std::arg(terms[j].amplitude) - terms[j].omega * full.t_ref) / two_pi;
    phase -= std::floor(phase);
    f.phase = phase * 360.0;
    if (f.phase >= 360.0) f.phase = 0.0;
    // The larger of the windows' spread and the covariance, each times its
    // factor: the windows see a slow modulation that the covariance of one
    // fit cannot, the covariance a pair of terms that the windows hold fixed.
    const double cov_f = j < spread.size() ? spread[j].omega * to_arcsec : nan;
    const double cov_a = j < spread.size() ? spread[j].amplitude : nan;
    f.sigma_arcsec = opt.frequency_factor * larger(sample_deviation(w_arcsec[j]), cov_f);
    f.sigma_amplitude = opt.amplitude_factor * larger(sample_deviation(w_amp[j]), cov_a);
    estimates[j] = {f.arcsec, f.amplitude, f.sigma_arcsec, f.sigma_amplitude};
  }
  Identification id = identify_terms(estimates, own, others, rules);
  for (std::size_t j = 0; j < K; ++j) out.terms[j].label = std::move(id.label[j]);
  out.free = id.free;
  out.flag = id.flag;
  if (out.free >= 0) {
    const FoundTerm& f = out.terms[static_cast<std::size_t>(out.free)];
    out.proper_amplitude = free_modulus;
    // The mean modulus is a time mean: its error falls as 1/T when what
    // moves it is a slow quasi-periodic modulation, so the windows' spread
    // is scaled by their share of the span. The whole span's mean is that of
    // its two halves, so it differs from either by half their difference;
    // that sets a floor, the windows' spread covering halves that agree by
    // chance. The fit's covariance (the free line's, its residual taken as
    // white noise) enters only when the residual around the free line is
    // that of white noise: where it is several times more, that power is the
    // free oscillation's own modulation, which the mean modulus includes.
    const double halves = opt.windows > 1 && opt.window_fraction == 0.5
                              ? 0.5 * std::abs(first_modulus - last_modulus)
                              : nan;
    const double cov = spread[static_cast<std::size_t>(out.free)].amplitude;
    const double white = free_band <= opt.white_band * cov ? opt.amplitude_factor * cov : nan;
    out.sigma_proper =
        larger(opt.proper_factor * larger(opt.window_fraction * sample_deviation(w_modulus), halves), white);
    if (std::abs(free_modulus - f.amplitude) > opt.modulation_share * f.amplitude) out.flag |= flag_modulated;
  }
  return out;
}

}  // namespace

ProperElements analyse_signals(std::int32_t object, const ComplexSignal& z, const ComplexSignal& zeta,
                               double mean_a, const ProperOptions& options, AnalysisWorkspace& ws) {
  ProperElements p;
  p.object = object;
  p.samples = static_cast<std::int32_t>(z.t.size());
  p.mean_a = mean_a;
  p.z = analyse_one(z, options.fundamentals.g, {}, options, ws);
  p.zeta = analyse_one(zeta, options.fundamentals.s, options.fundamentals.g, options, ws);
  p.flag = p.z.flag | (p.zeta.flag << zeta_flag_shift);
  auto take = [](const SignalResult& r, double& amp, double& freq, double& s_amp, double& s_freq) {
    if (r.free < 0) {
      amp = freq = s_amp = s_freq = nan;
      return;
    }
    const FoundTerm& t = r.terms[static_cast<std::size_t>(r.free)];
    amp = r.proper_amplitude;
    freq = t.arcsec;
    s_amp = r.sigma_proper;
    s_freq = t.sigma_arcsec;
  };
  take(p.z, p.e_p, p.g, p.sigma_e, p.sigma_g);
  take(p.zeta, p.i_p, p.s, p.sigma_i, p.sigma_s);
  return p;
}

ProperElements analyse_proper(const ProperHistory& history, std::int32_t row, const ProperOptions& options,
                              AnalysisWorkspace& ws) {
  const std::int32_t length = history.series_length[static_cast<std::size_t>(row)];
  ComplexSignal z, zeta;
  double a_sum = 0;
  for (std::int32_t e = 0; e < length; ++e) {
    if (!history.has_record(row, e)) continue;
    z.t.push_back(history.time[static_cast<std::size_t>(e)]);
    z.index.push_back(e);
    z.value.emplace_back(history.k.cell(row, e), history.h.cell(row, e));
    zeta.value.emplace_back(history.q.cell(row, e), history.p.cell(row, e));
    a_sum += history.a.cell(row, e);
  }
  zeta.t = z.t;
  zeta.index = z.index;
  const std::size_t n = z.t.size();
  const double mean_a = n > 0 ? a_sum / static_cast<double>(n) : nan;
  return analyse_signals(history.object_of_row[static_cast<std::size_t>(row)], z, zeta, mean_a, options, ws);
}

}  // namespace proper
