#include "proper/joint_fit.hpp"

#include <algorithm>
#include <cmath>

namespace proper {

namespace {

// Fit parameters per term: Re c, Im c, and nu = omega * half span (scaled so
// that the three columns of the Jacobian are of comparable size).
constexpr int per_term = 3;
constexpr double initial_damping = 1e-8;
constexpr double max_damping = 1e12;
constexpr double nu_tolerance = 1e-9;  // radians over the half span: 3e-10 resolution widths

// Fills phasors of every term, the residual and returns the weighted cost.
double evaluate(const SignalFrame& f, const std::vector<double>& w, const std::vector<Term>& terms,
                std::vector<std::complex<double>>& ph, std::vector<std::complex<double>>& r) {
  const auto n = static_cast<std::size_t>(f.n);
  const std::size_t K = terms.size();
  ph.resize(K * n);
  r.assign(f.z.begin(), f.z.end());
  for (std::size_t j = 0; j < K; ++j) {
    std::complex<double>* e = ph.data() + j * n;
    phasors(f, terms[j].omega, e);
    const double cr = terms[j].amplitude.real(), ci = terms[j].amplitude.imag();
    for (std::size_t k = 0; k < n; ++k) {
      const double mr = cr * e[k].real() - ci * e[k].imag();
      const double mi = cr * e[k].imag() + ci * e[k].real();
      r[k] = {r[k].real() - mr, r[k].imag() - mi};
    }
  }
  double cost = 0;
  for (std::size_t k = 0; k < n; ++k) cost += w[k] * std::norm(r[k]);
  return cost;
}

// Cholesky solution of the symmetric system a x = b (a: m x m, lower part
// used, overwritten). Returns false if a is not positive definite.
bool solve_spd(std::vector<double>& a, std::vector<double>& b, std::size_t m) {
  for (std::size_t j = 0; j < m; ++j) {
    double d = a[j * m + j];
    for (std::size_t k = 0; k < j; ++k) d -= a[j * m + k] * a[j * m + k];
    if (!(d > 0)) return false;
    d = std::sqrt(d);
    a[j * m + j] = d;
    for (std::size_t i = j + 1; i < m; ++i) {
      double s = a[i * m + j];
      for (std::size_t k = 0; k < j; ++k) s -= a[i * m + k] * a[j * m + k];
      a[i * m + j] = s / d;
    }
  }
  for (std::size_t i = 0; i < m; ++i) {
    double s = b[i];
    for (std::size_t k = 0; k < i; ++k) s -= a[i * m + k] * b[k];
    b[i] = s / a[i * m + i];
  }
  for (std::size_t i = m; i-- > 0;) {
    double s = b[i];
    for (std::size_t k = i + 1; k < m; ++k) s -= a[k * m + i] * b[k];
    b[i] = s / a[i * m + i];
  }
  return true;
}

}  // namespace

void compute_residual(const SignalFrame& f, const std::vector<Term>& terms, FitWorkspace& ws) {
  const std::vector<double> none(static_cast<std::size_t>(f.n), 0.0);
  evaluate(f, none, terms, ws.phasor, ws.residual);
}

FitOutcome fit_terms(const SignalFrame& f, const std::vector<double>& w, std::vector<Term>& terms,
                     int max_iterations, FitWorkspace& ws) {
  FitOutcome out;
  const auto n = static_cast<std::size_t>(f.n);
  const std::size_t K = terms.size();
  const std::size_t m = per_term * K;
  const double half = f.span > 0 ? 0.5 * f.span : 1.0;
  double cost = evaluate(f, w, terms, ws.phasor, ws.residual);
  out.cost = cost;
  if (K == 0 || n == 0 || !std::isfinite(cost)) return out;

  std::vector<std::complex<double>> trial_residual;
  // Per pair of terms j <= l the sums S_p = sum w s^p conj(e_j) e_l (p = 0,
  // 1, 2; s = u / half span) and per term R_p = sum w s^p conj(e_j) r
  // (p = 0, 1) carry the whole normal matrix and gradient: the Jacobian's
  // columns e_j, i e_j and i s c_j e_j enter only through them.
  std::vector<std::complex<double>> pair_sums(3 * K * K), term_sums(2 * K);
  // The weights times s and s^2, and the diagonal pairs' sums (conj(e_j) e_j
  // = 1), fixed for the whole fit.
  std::vector<double> w1(n), w2(n);
  double d0 = 0, d1 = 0, d2 = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const double s = f.u[k] / half;
    w1[k] = w[k] * s;
    w2[k] = w1[k] * s;
    d0 += w[k];
    d1 += w1[k];
    d2 += w2[k];
  }
  double damping = initial_damping;
  for (int it = 0; it < max_iterations; ++it) {
    out.iterations = it + 1;
    const std::complex<double>* r = ws.residual.data();
    for (std::size_t j = 0; j < K; ++j) {
      const std::complex<double>* ej = ws.phasor.data() + j * n;
      double r0r = 0, r0i = 0, r1r = 0, r1i = 0;
      for (std::size_t k = 0; k < n; ++k) {
        // conj(e_j) r
        const double xr = ej[k].real() * r[k].real() + ej[k].imag() * r[k].imag();
        const double xi = ej[k].real() * r[k].imag() - ej[k].imag() * r[k].real();
        r0r += w[k] * xr;
        r0i += w[k] * xi;
        r1r += w1[k] * xr;
        r1i += w1[k] * xi;
      }
      term_sums[2 * j] = {r0r, r0i};
      term_sums[2 * j + 1] = {r1r, r1i};
      for (std::size_t l = j + 1; l < K; ++l) {
        const std::complex<double>* el = ws.phasor.data() + l * n;
        double s0r = 0, s0i = 0, s1r = 0, s1i = 0, s2r = 0, s2i = 0;
        for (std::size_t k = 0; k < n; ++k) {
          // conj(e_j) e_l
          const double pr = ej[k].real() * el[k].real() + ej[k].imag() * el[k].imag();
          const double pi = ej[k].real() * el[k].imag() - ej[k].imag() * el[k].real();
          s0r += w[k] * pr;
          s0i += w[k] * pi;
          s1r += w1[k] * pr;
          s1i += w1[k] * pi;
          s2r += w2[k] * pr;
          s2i += w2[k] * pi;
        }
        std::complex<double>* S = &pair_sums[3 * (j * K + l)];
        S[0] = {s0r, s0i};
        S[1] = {s1r, s1i};
        S[2] = {s2r, s2i};
      }
    }
    ws.normal.assign(m * m, 0.0);
    ws.gradient.assign(m, 0.0);
    for (std::size_t j = 0; j < K; ++j) {
      const std::complex<double> cj = terms[j].amplitude;
      const std::complex<double> R0 = term_sums[2 * j], R1 = term_sums[2 * j + 1];
      ws.gradient[3 * j] = R0.real();
      ws.gradient[3 * j + 1] = R0.imag();
      ws.gradient[3 * j + 2] = (std::conj(cj) * R1).imag();
      for (std::size_t l = j; l < K; ++l) {
        const std::complex<double> cl = terms[l].amplitude;
        std::complex<double> S0, S1, S2;
        if (l == j) {
          S0 = d0;
          S1 = d1;
          S2 = d2;
        } else {
          const std::complex<double>* S = &pair_sums[3 * (j * K + l)];
          S0 = S[0];
          S1 = S[1];
          S2 = S[2];
        }
        // Re(conj(J_p) J_q) for p of term j, q of term l (rows a, b, nu).
        const std::complex<double> clS1 = cl * S1, cjS1 = std::conj(cj) * S1;
        const double block[3][3] = {{S0.real(), -S0.imag(), -clS1.imag()},
                                    {S0.imag(), S0.real(), clS1.real()},
                                    {cjS1.imag(), cjS1.real(), (std::conj(cj) * cl * S2).real()}};
        for (std::size_t a = 0; a < 3; ++a)
          for (std::size_t b = 0; b < 3; ++b) {
            const std::size_t p = 3 * j + a, q = 3 * l + b;
            if (p >= q)
              ws.normal[p * m + q] = block[a][b];
            else
              ws.normal[q * m + p] = block[a][b];
          }
      }
    }
    bool accepted = false;
    double max_dnu = 0;
    while (damping <= max_damping) {
      ws.factor = ws.normal;
      for (std::size_t p = 0; p < m; ++p) {
        const double d = ws.normal[p * m + p];
        ws.factor[p * m + p] = d + damping * (d > 0 ? d : 1.0);
      }
      ws.step = ws.gradient;
      if (!solve_spd(ws.factor, ws.step, m)) {
        damping *= 10;
        continue;
      }
      std::vector<Term> trial = terms;
      max_dnu = 0;
      for (std::size_t j = 0; j < K; ++j) {
        trial[j].amplitude += std::complex<double>(ws.step[per_term * j], ws.step[per_term * j + 1]);
        trial[j].omega += ws.step[per_term * j + 2] / half;
        max_dnu = std::max(max_dnu, std::abs(ws.step[per_term * j + 2]));
      }
      const double trial_cost = evaluate(f, w, trial, ws.trial, trial_residual);
      const bool tiny = max_dnu < nu_tolerance;
      if (std::isfinite(trial_cost) && trial_cost <= cost) {
        terms = std::move(trial);
        std::swap(ws.phasor, ws.trial);
        std::swap(ws.residual, trial_residual);
        const double gain = cost - trial_cost;
        cost = trial_cost;
        damping = std::max(damping * 0.1, 1e-15);
        accepted = true;
        if (tiny || gain <= 1e-15 * cost) out.converged = true;
        break;
      }
      if (tiny) break;  // at the minimum up to rounding: no damping will help
      damping *= 10;
    }
    if (!accepted) {
      // No step lowers the sum of squares: the fit stands at its minimum.
      out.converged = true;
      break;
    }
    if (out.converged) break;
  }
  out.cost = cost;
  return out;
}

}  // namespace proper
