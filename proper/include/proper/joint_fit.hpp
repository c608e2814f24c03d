// Joint least-squares fit of a sum of complex exponentials to a signal:
//   z(u) ~ sum_j c_j exp(i omega_j u),  u = t - t_ref,
// over every frequency omega_j and complex amplitude c_j at once, by
// Gauss-Newton steps damped as Levenberg-Marquardt's (the damping only grows
// when a step would raise the weighted sum of squared residuals). Cost per
// iteration: 2K passes over the n samples (phasors and the gradient's sums)
// and O(K^2) for the normal matrix on a gapless uniform grid with uniform
// weights, whose pair sums have a closed form (the Dirichlet kernel and its
// derivatives); otherwise O(n K^2). The normal matrix only steers the steps:
// the minimum reached is set by the exact residual and gradient.
#pragma once

#include <complex>
#include <vector>

#include "proper/signal_frame.hpp"

namespace proper {

struct Term {
  double omega = 0;                  // radians per time unit; 2 pi x frequency
  std::complex<double> amplitude{};  // c, at the frame's t_ref
};

struct FitWorkspace {
  std::vector<std::complex<double>> phasor, trial;  // K x n, term-major
  std::vector<std::complex<double>> residual;       // z - model at the accepted point
  std::vector<double> normal, hessian, gradient, step, factor;
};

struct FitOutcome {
  double cost = 0;  // sum_k w_k |r_k|^2 at the end
  int iterations = 0;
  bool converged = false;
  bool collided = false;  // stopped because two frequencies came within min_gap
};

// Fits `terms` in place, starting from their values; `weight` per sample
// (the Hann window or uniform). Leaves the final residual in ws.residual.
// Terms whose entry of `fixed_frequency` is nonzero keep their frequency
// (only their amplitude is fitted); an empty vector fixes none. With
// min_gap > 0 the fit stops as soon as two frequencies come closer than
// that (rad per unit): the caller merges them rather than let the pair creep.
// With `newton`, each iteration tries Newton's step first (the Hessian with
// the residual's curvature): where the residual is large Gauss-Newton alone
// converges only linearly. The search's short fits go without it, so that
// they stop where Gauss-Newton's steps leave them.
FitOutcome fit_terms(const SignalFrame& f, const std::vector<double>& weight, std::vector<Term>& terms,
                     int max_iterations, FitWorkspace& ws, const std::vector<char>& fixed_frequency = {},
                     double min_gap = 0, bool newton = true);

// Standard errors of each term's frequency (rad per unit) and modulus |c|
// from the covariance of the fit at `terms` (the inverse normal matrix),
// scaled by the residual: sigma^2 = sum w |r|^2 / (2 n - 3 K) per real
// component. NaN when the normal matrix is singular.
struct TermSpread {
  double omega = 0, amplitude = 0;
};
std::vector<TermSpread> fit_covariance(const SignalFrame& f, const std::vector<double>& weight,
                                       const std::vector<Term>& terms, FitWorkspace& ws);

// ws.residual = z - model of `terms` (no fitting).
void compute_residual(const SignalFrame& f, const std::vector<Term>& terms, FitWorkspace& ws);

}  // namespace proper
