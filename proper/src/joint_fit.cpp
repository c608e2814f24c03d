#include "proper/joint_fit.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace proper {

namespace {

// Fit parameters per term: Re c, Im c, and nu = omega * half span (scaled so
// that the three columns of the Jacobian are of comparable size).
constexpr int per_term = 3;
constexpr double initial_damping = 1e-3;
constexpr double max_damping = 1e12;
// Converged when no term's frequency step moves its part of the model by more
// than this share of the strongest amplitude over the half span: 1e-6
// radians (3e-7 widths, 1e-7 "/yr over 5 Myr) for the strongest term, more for the
// weak ones, whose frequencies otherwise creep for many steps in a large
// residual without changing anything that is written.
constexpr double nu_tolerance = 1e-6;

// Fills phasors of every term, the residual and returns the weighted cost.
// With `before` (the terms whose phasors `before_ph` holds), a term whose
// frequency is unchanged (a fixed one, or one the step left alone) is not
// computed again: its row of `ph` is left as it is and the model reads the
// row of `before_ph`, the same bits; `changed` says which rows were written.
double evaluate(const SignalFrame& f, const std::vector<double>& w, const std::vector<Term>& terms,
                std::vector<std::complex<double>>& ph, std::vector<std::complex<double>>& r,
                const std::vector<Term>* before = nullptr,
                const std::vector<std::complex<double>>* before_ph = nullptr,
                std::vector<char>* changed = nullptr) {
  const auto n = static_cast<std::size_t>(f.n);
  const std::size_t K = terms.size();
  ph.resize(K * n);
  r.resize(n);
  if (changed) changed->assign(K, 1);
  // The residual starts from z in the first term's pass, and the cost is
  // summed in the last one's: the same operations in the same order as with
  // passes of their own, without their reads and writes.
  double c0 = 0, c1 = 0;
  if (K == 0) std::copy_n(f.z.data(), n, r.data());
  for (std::size_t j = 0; j < K; ++j) {
    const std::complex<double>* e = ph.data() + j * n;
    if (before && j < before->size() && (*before)[j].omega == terms[j].omega && before_ph->size() == K * n) {
      e = before_ph->data() + j * n;
      if (changed) (*changed)[j] = 0;
    } else {
      phasors(f, terms[j].omega, ph.data() + j * n);
    }
    const double cr = terms[j].amplitude.real(), ci = terms[j].amplitude.imag();
    const std::complex<double>* from = j == 0 ? f.z.data() : r.data();
    if (j + 1 < K) {
      for (std::size_t k = 0; k < n; ++k) {
        const double mr = cr * e[k].real() - ci * e[k].imag();
        const double mi = cr * e[k].imag() + ci * e[k].real();
        r[k] = {from[k].real() - mr, from[k].imag() - mi};
      }
      continue;
    }
    std::size_t k = 0;
    for (; k + 2 <= n; k += 2) {
      const double mr = cr * e[k].real() - ci * e[k].imag();
      const double mi = cr * e[k].imag() + ci * e[k].real();
      r[k] = {from[k].real() - mr, from[k].imag() - mi};
      const double nr = cr * e[k + 1].real() - ci * e[k + 1].imag();
      const double ni = cr * e[k + 1].imag() + ci * e[k + 1].real();
      r[k + 1] = {from[k + 1].real() - nr, from[k + 1].imag() - ni};
      c0 += w[k] * (r[k].real() * r[k].real() + r[k].imag() * r[k].imag());
      c1 += w[k + 1] * (r[k + 1].real() * r[k + 1].real() + r[k + 1].imag() * r[k + 1].imag());
    }
    if (k < n) {
      const double mr = cr * e[k].real() - ci * e[k].imag();
      const double mi = cr * e[k].imag() + ci * e[k].real();
      r[k] = {from[k].real() - mr, from[k].imag() - mi};
      c0 += w[k] * (r[k].real() * r[k].real() + r[k].imag() * r[k].imag());
    }
    return c0 + c1;
  }
  std::size_t k = 0;
  for (; k + 2 <= n; k += 2) {
    c0 += w[k] * (r[k].real() * r[k].real() + r[k].imag() * r[k].imag());
    c1 += w[k + 1] * (r[k + 1].real() * r[k + 1].real() + r[k + 1].imag() * r[k + 1].imag());
  }
  if (k < n) c0 += w[k] * (r[k].real() * r[k].real() + r[k].imag() * r[k].imag());
  return c0 + c1;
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

// The Dirichlet kernel D(x) = sin(n x) / (n sin x) and its first two
// derivatives in x: the uniform-weight sums over a symmetric uniform grid.
struct Dirichlet {
  double d0, d1, d2;
};

Dirichlet dirichlet(double x, double n) {
  const double A = std::sin(n * x), A1 = n * std::cos(n * x), A2 = -n * n * A;
  const double B = n * std::sin(x), B1 = n * std::cos(x), B2 = -B;
  const double D = A / B;
  const double D1 = (A1 * B - A * B1) / (B * B);
  const double D2 = (A2 * B - A * B2) / (B * B) - 2.0 * (B1 / B) * D1;
  return {D, D1, D2};
}

// The sums of the normal matrix at the current point: per pair of terms
// j < l, S_p = sum w s^p conj(e_j) e_l (p = 0, 1, 2; s = u / half span),
// and per term R_p = sum w s^p conj(e_j) r (p = 0, 1, 2).
struct Sums {
  std::vector<double> w1, w2;  // w s, w s^2
  double d0 = 0, d1 = 0, d2 = 0;
  bool closed_form = false;  // gapless uniform grid, uniform weights
  double step = 0;           // grid step, for the closed form
  std::vector<std::complex<double>> pair, term;
};

void prepare_sums(const SignalFrame& f, const std::vector<double>& w, double half, std::size_t K, Sums& S) {
  const auto n = static_cast<std::size_t>(f.n);
  S.w1.resize(n);
  S.w2.resize(n);
  S.d0 = S.d1 = S.d2 = 0;
  bool equal = n > 0;
  for (std::size_t k = 0; k < n; ++k) {
    const double s = f.u[k] / half;
    S.w1[k] = w[k] * s;
    S.w2[k] = S.w1[k] * s;
    S.d0 += w[k];
    S.d1 += S.w1[k];
    S.d2 += S.w2[k];
    equal = equal && w[k] == w[0];
  }
  S.closed_form = equal && f.uniform && f.grid_length == f.n && f.n > 2;
  S.step = f.step;
  S.pair.resize(3 * K * K);
  S.term.resize(3 * K);
}

void fill_sums(const SignalFrame& f, const std::vector<double>& w, const std::vector<Term>& terms,
               const std::vector<std::complex<double>>& phasor, const std::complex<double>* r, double half,
               const std::vector<char>& fixed, Sums& S) {
  const auto n = static_cast<std::size_t>(f.n);
  const std::size_t K = terms.size();
  for (std::size_t j = 0; j < K; ++j) {
    const std::complex<double>* ej = phasor.data() + j * n;
    if (j < fixed.size() && fixed[j]) {
      // A fixed frequency needs only R_0: its R_1 and R_2 belong to the row
      // of the frequency, which the step leaves out.
      double a0r = 0, a0i = 0, b0r = 0, b0i = 0;
      std::size_t k = 0;
      for (; k + 2 <= n; k += 2) {
        a0r += w[k] * (ej[k].real() * r[k].real() + ej[k].imag() * r[k].imag());
        a0i += w[k] * (ej[k].real() * r[k].imag() - ej[k].imag() * r[k].real());
        b0r += w[k + 1] * (ej[k + 1].real() * r[k + 1].real() + ej[k + 1].imag() * r[k + 1].imag());
        b0i += w[k + 1] * (ej[k + 1].real() * r[k + 1].imag() - ej[k + 1].imag() * r[k + 1].real());
      }
      if (k < n) {
        a0r += w[k] * (ej[k].real() * r[k].real() + ej[k].imag() * r[k].imag());
        a0i += w[k] * (ej[k].real() * r[k].imag() - ej[k].imag() * r[k].real());
      }
      S.term[3 * j] = {a0r + b0r, a0i + b0i};
      S.term[3 * j + 1] = S.term[3 * j + 2] = {0.0, 0.0};
    } else {
      // conj(e_j) r, summed in two interleaved partial sums (a fixed order:
      // the same bits on every thread) so that the additions overlap.
      double a0r = 0, a0i = 0, a1r = 0, a1i = 0, a2r = 0, a2i = 0;
      double b0r = 0, b0i = 0, b1r = 0, b1i = 0, b2r = 0, b2i = 0;
      std::size_t k = 0;
      for (; k + 2 <= n; k += 2) {
        const double xr = ej[k].real() * r[k].real() + ej[k].imag() * r[k].imag();
        const double xi = ej[k].real() * r[k].imag() - ej[k].imag() * r[k].real();
        const double yr = ej[k + 1].real() * r[k + 1].real() + ej[k + 1].imag() * r[k + 1].imag();
        const double yi = ej[k + 1].real() * r[k + 1].imag() - ej[k + 1].imag() * r[k + 1].real();
        a0r += w[k] * xr;
        a0i += w[k] * xi;
        a1r += S.w1[k] * xr;
        a1i += S.w1[k] * xi;
        a2r += S.w2[k] * xr;
        a2i += S.w2[k] * xi;
        b0r += w[k + 1] * yr;
        b0i += w[k + 1] * yi;
        b1r += S.w1[k + 1] * yr;
        b1i += S.w1[k + 1] * yi;
        b2r += S.w2[k + 1] * yr;
        b2i += S.w2[k + 1] * yi;
      }
      if (k < n) {
        const double xr = ej[k].real() * r[k].real() + ej[k].imag() * r[k].imag();
        const double xi = ej[k].real() * r[k].imag() - ej[k].imag() * r[k].real();
        a0r += w[k] * xr;
        a0i += w[k] * xi;
        a1r += S.w1[k] * xr;
        a1i += S.w1[k] * xi;
        a2r += S.w2[k] * xr;
        a2i += S.w2[k] * xi;
      }
      S.term[3 * j] = {a0r + b0r, a0i + b0i};
      S.term[3 * j + 1] = {a1r + b1r, a1i + b1i};
      S.term[3 * j + 2] = {a2r + b2r, a2i + b2i};
    }
    for (std::size_t l = j + 1; l < K; ++l) {
      std::complex<double>* P = &S.pair[3 * (j * K + l)];
      if (S.closed_form) {
        // sum over k of exp(i delta u_k), u_k = (k - (n - 1) / 2) h: n D(x)
        // with x = delta h / 2, and its derivatives in delta for u and u^2.
        const double delta = terms[l].omega - terms[j].omega;
        const double x = 0.5 * delta * S.step;
        const double nn = static_cast<double>(n);
        if (std::abs(std::sin(x)) > 1e-6 && std::abs(nn * x) > 0.5) {
          const Dirichlet d = dirichlet(x, nn);
          const double c = 0.5 * S.step / half;  // d x / d delta over the half span
          P[0] = {S.d0 * d.d0, 0.0};
          P[1] = {0.0, -S.d0 * c * d.d1};  // sum w u e = -i d/d delta of sum w e
          P[2] = {-S.d0 * c * c * d.d2, 0.0};
          continue;
        }
      }
      const std::complex<double>* el = phasor.data() + l * n;
      double s0r = 0, s0i = 0, s1r = 0, s1i = 0, s2r = 0, s2i = 0;
      for (std::size_t k = 0; k < n; ++k) {
        // conj(e_j) e_l
        const double pr = ej[k].real() * el[k].real() + ej[k].imag() * el[k].imag();
        const double pi = ej[k].real() * el[k].imag() - ej[k].imag() * el[k].real();
        s0r += w[k] * pr;
        s0i += w[k] * pi;
        s1r += S.w1[k] * pr;
        s1i += S.w1[k] * pi;
        s2r += S.w2[k] * pr;
        s2i += S.w2[k] * pi;
      }
      P[0] = {s0r, s0i};
      P[1] = {s1r, s1i};
      P[2] = {s2r, s2i};
    }
  }
}

// The normal matrix (lower part, m x m) and gradient from the sums.
void assemble(const std::vector<Term>& terms, const Sums& S, std::vector<double>& normal,
              std::vector<double>& gradient) {
  const std::size_t K = terms.size();
  const std::size_t m = per_term * K;
  normal.assign(m * m, 0.0);
  gradient.assign(m, 0.0);
  for (std::size_t j = 0; j < K; ++j) {
    const std::complex<double> cj = terms[j].amplitude;
    const std::complex<double> R0 = S.term[3 * j], R1 = S.term[3 * j + 1];
    gradient[3 * j] = R0.real();
    gradient[3 * j + 1] = R0.imag();
    gradient[3 * j + 2] = (std::conj(cj) * R1).imag();
    for (std::size_t l = j; l < K; ++l) {
      const std::complex<double> cl = terms[l].amplitude;
      std::complex<double> S0, S1, S2;
      if (l == j) {
        S0 = S.d0;
        S1 = S.d1;
        S2 = S.d2;
      } else {
        const std::complex<double>* P = &S.pair[3 * (j * K + l)];
        S0 = P[0];
        S1 = P[1];
        S2 = P[2];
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
            normal[p * m + q] = block[a][b];
          else
            normal[q * m + p] = block[a][b];
        }
    }
  }
}

// The full Hessian of half the sum of squares from the Gauss-Newton matrix:
// the model's second derivatives within each term (a-nu, b-nu, nu-nu) times
// the residual. Where the residual is large (a spread or modulated spectrum)
// Gauss-Newton alone converges only linearly; with these it converges as
// Newton's method near the minimum.
void add_residual_curvature(const std::vector<Term>& terms, const Sums& S, std::vector<double>& hessian) {
  const std::size_t K = terms.size();
  const std::size_t m = per_term * K;
  for (std::size_t j = 0; j < K; ++j) {
    const std::complex<double> R1 = S.term[3 * j + 1], R2 = S.term[3 * j + 2];
    const std::size_t p = per_term * j;
    hessian[(p + 2) * m + p] -= R1.imag();
    hessian[(p + 2) * m + p + 1] += R1.real();
    hessian[(p + 2) * m + p + 2] += (std::conj(terms[j].amplitude) * R2).real();
  }
}

// Rows and columns of fixed frequencies become those of the identity, with
// no gradient: the step leaves those frequencies where they are.
void fix_frequencies(const std::vector<char>& fixed, std::vector<double>& normal,
                     std::vector<double>& gradient, std::size_t m) {
  for (std::size_t j = 0; j < fixed.size(); ++j) {
    if (!fixed[j]) continue;
    const std::size_t p = per_term * j + 2;
    for (std::size_t q = 0; q < m; ++q) {
      normal[p * m + q] = 0;
      normal[q * m + p] = 0;
    }
    normal[p * m + p] = 1;
    gradient[p] = 0;
  }
}

}  // namespace

void compute_residual(const SignalFrame& f, const std::vector<Term>& terms, FitWorkspace& ws) {
  const std::vector<double> none(static_cast<std::size_t>(f.n), 0.0);
  evaluate(f, none, terms, ws.phasor, ws.residual);
}

FitOutcome fit_terms(const SignalFrame& f, const std::vector<double>& w, std::vector<Term>& terms,
                     int max_iterations, FitWorkspace& ws, const std::vector<char>& fixed_frequency,
                     double min_gap, bool newton) {
  FitOutcome out;
  const auto n = static_cast<std::size_t>(f.n);
  const std::size_t K = terms.size();
  const std::size_t m = per_term * K;
  const double half = f.span > 0 ? 0.5 * f.span : 1.0;
  double cost = evaluate(f, w, terms, ws.phasor, ws.residual);
  out.cost = cost;
  if (K == 0 || n == 0 || !std::isfinite(cost)) return out;

  std::vector<std::complex<double>> trial_residual;
  Sums sums;
  prepare_sums(f, w, half, K, sums);
  double damping = initial_damping, newton_damping = initial_damping;
  std::vector<Term> trial;
  std::vector<char> changed;
  // The step from the factored matrix in ws.factor and the gradient: true
  // when it lowers the sum of squares (then taken); `tiny` when it moves no
  // frequency by more than the tolerance.
  auto try_step = [&](double strongest, bool& tiny, bool& done) {
    trial = terms;
    double max_dnu = 0;
    for (std::size_t j = 0; j < K; ++j) {
      trial[j].amplitude += std::complex<double>(ws.step[per_term * j], ws.step[per_term * j + 1]);
      trial[j].omega += ws.step[per_term * j + 2] / half;
      const double share = strongest > 0 ? std::abs(terms[j].amplitude) / strongest : 1.0;
      max_dnu = std::max(max_dnu, share * std::abs(ws.step[per_term * j + 2]));
    }
    const double trial_cost = evaluate(f, w, trial, ws.trial, trial_residual, &terms, &ws.phasor, &changed);
    tiny = max_dnu < nu_tolerance;
    if (!(std::isfinite(trial_cost) && trial_cost <= cost)) return false;
    std::swap(terms, trial);
    if (std::find(changed.begin(), changed.end(), 0) == changed.end()) {
      std::swap(ws.phasor, ws.trial);
    } else {
      for (std::size_t j = 0; j < K; ++j)
        if (changed[j]) std::copy_n(ws.trial.data() + j * n, n, ws.phasor.data() + j * n);
    }
    std::swap(ws.residual, trial_residual);
    const double gain = cost - trial_cost;
    cost = trial_cost;
    if (tiny || gain <= 1e-15 * cost) done = true;
    return true;
  };
  auto damped = [&](const std::vector<double>& a, double lambda) {
    ws.factor = a;
    for (std::size_t p = 0; p < m; ++p) {
      const double d = a[p * m + p];
      ws.factor[p * m + p] = d + lambda * (d > 0 ? d : 1.0);
    }
    ws.step = ws.gradient;
    return solve_spd(ws.factor, ws.step, m);
  };
  for (int it = 0; it < max_iterations; ++it) {
    out.iterations = it + 1;
    double strongest = 0;
    for (const Term& t : terms) strongest = std::max(strongest, std::abs(t.amplitude));
    fill_sums(f, w, terms, ws.phasor, ws.residual.data(), half, fixed_frequency, sums);
    assemble(terms, sums, ws.normal, ws.gradient);
    if (newton) {
      ws.hessian = ws.normal;
      add_residual_curvature(terms, sums, ws.hessian);
      fix_frequencies(fixed_frequency, ws.hessian, ws.gradient, m);
    }
    fix_frequencies(fixed_frequency, ws.normal, ws.gradient, m);
    bool accepted = false, tiny = false;
    // Newton's step first, where the Hessian is positive definite and the
    // step (or half of it, where a rugged sum of squares makes it overshoot)
    // lowers the sum of squares; else Levenberg-Marquardt's on the
    // Gauss-Newton matrix. Each keeps its own damping, lowered after a step
    // taken and raised after one refused.
    if (newton && damped(ws.hessian, newton_damping)) {
      accepted = try_step(strongest, tiny, out.converged);
      if (!accepted && !tiny) {
        for (double& x : ws.step) x *= 0.5;
        accepted = try_step(strongest, tiny, out.converged);
      }
    }
    if (newton)
      newton_damping =
          accepted ? std::max(newton_damping * 0.1, 1e-15) : std::min(newton_damping * 10, max_damping);
    while (!accepted && damping <= max_damping) {
      if (!damped(ws.normal, damping)) {
        damping *= 10;
        continue;
      }
      if (try_step(strongest, tiny, out.converged)) {
        accepted = true;
        damping = std::max(damping * 0.1, 1e-15);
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
    if (min_gap > 0) {
      for (std::size_t a = 0; a < K && !out.collided; ++a)
        for (std::size_t b = 0; b < a && !out.collided; ++b)
          out.collided = std::abs(terms[a].omega - terms[b].omega) < min_gap;
      if (out.collided) break;
    }
  }
  out.cost = cost;
  return out;
}

std::vector<TermSpread> fit_covariance(const SignalFrame& f, const std::vector<double>& w,
                                       const std::vector<Term>& terms, FitWorkspace& ws) {
  const std::size_t K = terms.size();
  const std::size_t m = per_term * K;
  const auto n = static_cast<std::size_t>(f.n);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<TermSpread> out(K, {nan, nan});
  if (K == 0 || 2 * n <= m) return out;
  const double half = f.span > 0 ? 0.5 * f.span : 1.0;
  const double cost = evaluate(f, w, terms, ws.phasor, ws.residual);
  Sums sums;
  prepare_sums(f, w, half, K, sums);
  fill_sums(f, w, terms, ws.phasor, ws.residual.data(), half, {}, sums);
  assemble(terms, sums, ws.normal, ws.gradient);
  // The inverse normal matrix, column by column.
  std::vector<double> inverse(m * m);
  for (std::size_t c = 0; c < m; ++c) {
    ws.factor = ws.normal;
    ws.step.assign(m, 0.0);
    ws.step[c] = 1.0;
    if (!solve_spd(ws.factor, ws.step, m)) return out;
    for (std::size_t r = 0; r < m; ++r) inverse[r * m + c] = ws.step[r];
  }
  // With weights summing to 1 the normal matrix is J^T J / n and cost the
  // mean of |r|^2 (two real components): the covariance sigma^2 (J^T J)^-1
  // with sigma^2 = n cost / (2 n - m) is cost / (2 n - m) times its inverse.
  const double scale = cost / static_cast<double>(2 * n - m);
  for (std::size_t j = 0; j < K; ++j) {
    const std::size_t p = per_term * j;
    const double cr = terms[j].amplitude.real(), ci = terms[j].amplitude.imag();
    const double a = std::abs(terms[j].amplitude);
    const double var_amp = a > 0 ? (cr * cr * inverse[p * m + p] + ci * ci * inverse[(p + 1) * m + p + 1] +
                                    2 * cr * ci * inverse[(p + 1) * m + p]) /
                                       (a * a)
                                 : inverse[p * m + p];
    out[j].amplitude = std::sqrt(std::max(var_amp, 0.0) * scale);
    out[j].omega = std::sqrt(std::max(inverse[(p + 2) * m + p + 2], 0.0) * scale) / half;
  }
  return out;
}

}  // namespace proper
