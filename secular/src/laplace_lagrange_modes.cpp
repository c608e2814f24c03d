#include "secular/laplace_lagrange_modes.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numeric>
#include <stdexcept>

#include "secular/secular_constants.hpp"

namespace secular {

namespace {

using Matrix = std::vector<std::vector<double>>;

// Cyclic Jacobi rotations of a symmetric matrix (Golub & Van Loan, Matrix
// Computations, Section 8.5): the eigenvalues on the diagonal of `m` and
// the eigenvectors in the columns of the result.
Matrix jacobi_eigen(Matrix& m) {
  const int n = static_cast<int>(m.size());
  Matrix v(n, std::vector<double>(n, 0.0));
  for (int i = 0; i < n; ++i) v[i][i] = 1.0;
  for (int sweep = 0; sweep < 100; ++sweep) {
    double off = 0.0, diag = 0.0;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) (i == j ? diag : off) += m[i][j] * m[i][j];
    if (off <= 1e-32 * diag || off == 0.0) break;
    for (int p = 0; p < n; ++p)
      for (int q = p + 1; q < n; ++q) {
        if (m[p][q] == 0.0) continue;
        const double theta = (m[q][q] - m[p][p]) / (2.0 * m[p][q]);
        const double t = (theta >= 0.0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
        const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
        for (int k = 0; k < n; ++k) {
          const double mkp = m[k][p], mkq = m[k][q];
          m[k][p] = c * mkp - s * mkq;
          m[k][q] = s * mkp + c * mkq;
        }
        for (int k = 0; k < n; ++k) {
          const double mpk = m[p][k], mqk = m[q][k];
          m[p][k] = c * mpk - s * mqk;
          m[q][k] = s * mpk + c * mqk;
        }
        for (int k = 0; k < n; ++k) {
          const double vkp = v[k][p], vkq = v[k][q];
          v[k][p] = c * vkp - s * vkq;
          v[k][q] = s * vkp + c * vkq;
        }
      }
  }
  return v;
}

struct ModeSet {
  std::vector<double> frequency;             // per mode
  std::vector<std::vector<ModeTerm>> terms;  // per planet, per mode
};

// dz/dt = i M z with M = D^-1/2 S D^1/2, S symmetric (D the planets'
// weights): z(t) = sum_i V_i c_i exp(i f_i t), V = D^-1/2 U, c = U^T D^1/2 z(0).
ModeSet solve_modes(const Matrix& M, const std::vector<double>& weight,
                    const std::vector<std::complex<double>>& z0) {
  const int n = static_cast<int>(M.size());
  Matrix S(n, std::vector<double>(n));
  for (int j = 0; j < n; ++j)
    for (int k = 0; k < n; ++k) S[j][k] = std::sqrt(weight[j]) * M[j][k] / std::sqrt(weight[k]);
  for (int j = 0; j < n; ++j)  // symmetric up to rounding: take the mean
    for (int k = j + 1; k < n; ++k) S[j][k] = S[k][j] = 0.5 * (S[j][k] + S[k][j]);
  const Matrix U = jacobi_eigen(S);
  // Mode i goes to the planet its eigenvector weighs most on, in planet order.
  std::vector<int> owner(n);
  for (int i = 0; i < n; ++i) {
    int best = 0;
    for (int j = 1; j < n; ++j)
      if (std::fabs(U[j][i]) > std::fabs(U[best][i])) best = j;
    owner[i] = best;
  }
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int x, int y) { return owner[x] < owner[y]; });
  ModeSet out;
  out.terms.assign(n, {});
  for (int i : order) {
    out.frequency.push_back(S[i][i]);
    std::complex<double> c = 0.0;
    for (int j = 0; j < n; ++j) c += U[j][i] * std::sqrt(weight[j]) * z0[j];
    for (int j = 0; j < n; ++j) {
      const std::complex<double> amplitude = (U[j][i] / std::sqrt(weight[j])) * c;
      out.terms[j].push_back(ModeTerm{S[i][i], std::abs(amplitude), std::arg(amplitude)});
    }
  }
  return out;
}

}  // namespace

double laplace_coefficient(double s, int j, double alpha) {
  constexpr int n = 4096;
  double sum = 0.0;
  for (int k = 0; k < n; ++k) {
    const double psi = two_pi * k / n;
    sum += std::cos(j * psi) / std::pow(1.0 - 2.0 * alpha * std::cos(psi) + alpha * alpha, s);
  }
  return 2.0 * sum / n;
}

LaplaceLagrangeModes laplace_lagrange_modes(const SecularOrbit* planets, const double* mass, int np,
                                            double central_mass) {
  LaplaceLagrangeModes out;
  if (np <= 0) return out;
  for (int j = 0; j < np; ++j)
    if (!(mass[j] > 0.0) || !(planets[j].a > 0.0))
      throw std::invalid_argument("the Laplace-Lagrange modes need every planet's mass and a to be positive");
  Matrix A(np, std::vector<double>(np, 0.0)), B = A;
  std::vector<double> weight(np);
  for (int j = 0; j < np; ++j) {
    const double aj = planets[j].a;
    const double n = gauss_k * std::sqrt(central_mass + mass[j]) / std::pow(aj, 1.5) * 365.25;  // rad/yr
    // The angular-momentum weight m sqrt((M0 + m) a) makes A and B symmetric.
    weight[j] = mass[j] * std::sqrt((central_mass + mass[j]) * aj);
    for (int k = 0; k < np; ++k) {
      if (k == j) continue;
      const double ak = planets[k].a;
      const double alpha = aj < ak ? aj / ak : ak / aj;
      const double alpha_bar = aj < ak ? alpha : 1.0;
      const double f = 0.25 * n * mass[k] / (central_mass + mass[j]) * alpha * alpha_bar;
      const double b1 = laplace_coefficient(1.5, 1, alpha);
      const double b2 = laplace_coefficient(1.5, 2, alpha);
      A[j][j] += f * b1;
      A[j][k] = -f * b2;
      B[j][j] -= f * b1;
      B[j][k] = f * b1;
    }
  }
  std::vector<std::complex<double>> z0(np), zeta0(np);
  for (int j = 0; j < np; ++j) {
    z0[j] = std::polar(planets[j].e, planets[j].P);
    zeta0[j] = std::polar(planets[j].i, planets[j].N);
  }
  const ModeSet ecc = solve_modes(A, weight, z0);
  const ModeSet inc = solve_modes(B, weight, zeta0);
  out.g = ecc.frequency;
  out.s = inc.frequency;
  out.planets.resize(np);
  for (int j = 0; j < np; ++j) {
    out.planets[j].z = ecc.terms[j];
    out.planets[j].zeta = inc.terms[j];
  }
  return out;
}

}  // namespace secular
