#include "proper/proper_elements.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace proper {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

double sample_deviation(const std::vector<double>& v) {
  if (v.size() < 2) return nan;
  double mean = 0;
  for (double x : v) mean += x;
  mean /= static_cast<double>(v.size());
  double ss = 0;
  for (double x : v) ss += (x - mean) * (x - mean);
  return std::sqrt(ss / static_cast<double>(v.size() - 1));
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

  // The joint fit again on each running window, started from the whole
  // span's terms (their amplitudes carried to the window's middle).
  std::vector<std::vector<double>> w_arcsec(K), w_amp(K);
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
    const SignalFrame frame = make_frame(sig, first, last);
    if (!(frame.span > 0)) continue;
    std::vector<Term> local = terms;
    for (Term& t : local) {
      const double a = t.omega * (frame.t_ref - full.t_ref);
      t.amplitude *= std::complex<double>(std::cos(a), std::sin(a));
    }
    fit_terms(frame, fit_weights(frame, opt.analysis, ws), local, opt.analysis.max_iterations, ws.fit);
    bool finite = true;
    for (const Term& t : local)
      finite = finite && std::isfinite(t.omega) && std::isfinite(std::abs(t.amplitude));
    if (!finite) continue;
    for (std::size_t j = 0; j < K; ++j) {
      w_arcsec[j].push_back(local[j].omega * to_arcsec);
      w_amp[j].push_back(std::abs(local[j].amplitude));
    }
  }

  std::vector<TermEstimate> estimates(K);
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
    f.sigma_arcsec = opt.frequency_factor * sample_deviation(w_arcsec[j]);
    f.sigma_amplitude = opt.amplitude_factor * sample_deviation(w_amp[j]);
    estimates[j] = {f.arcsec, f.amplitude, f.sigma_arcsec, f.sigma_amplitude};
  }
  IdentificationRules rules;
  rules.tolerance = opt.tolerance;
  rules.resolution = full.span > 0 ? arcsec_per_turn / (full.span * opt.years_per_unit) : nan;
  rules.unresolved_widths = opt.unresolved_widths;
  Identification id = identify_terms(estimates, own, others, rules);
  for (std::size_t j = 0; j < K; ++j) out.terms[j].label = std::move(id.label[j]);
  out.free = id.free;
  out.flag = id.flag;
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
    amp = t.amplitude;
    freq = t.arcsec;
    s_amp = t.sigma_amplitude;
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
