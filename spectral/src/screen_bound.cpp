#include "screen_bound.hpp"

#include <algorithm>
#include <cmath>

namespace spectral::screen_bound {

namespace {

// Measured, not proven; kept generous (tests check it with a wide margin):
// glibc's sine and cosine error in units of u (below 1.08 ulp, and an ulp of
// a value below 1 is at most u).
constexpr double sincos_error_units = 2.0;
// Every bound is doubled, against what the analysis below may have missed.
constexpr double bound_safety = 2.0;

// gamma_m = m u / (1 - m u), Higham's bound for m roundings in a row.
double gamma_of(double m) { return m * u / (1 - m * u); }

// A quantity of the direct scan's Cramer solve: m bounds the magnitude of its
// exact value on the ideal sums, e bounds the distance of the direct scan's
// computed value from that exact value. Sums and products take the worst
// case of both plus one rounding.
struct Bounded {
  double m, e;
};
Bounded operator*(Bounded a, Bounded b) {
  return {a.m * b.m, a.m * b.e + b.m * a.e + a.e * b.e + u * (a.m + a.e) * (b.m + b.e)};
}
Bounded operator+(Bounded a, Bounded b) { return {a.m + b.m, a.e + b.e + u * (a.m + a.e + b.m + b.e)}; }
Bounded operator-(Bounded a, Bounded b) { return a + b; }

// Error of the quotient num / D rounded, for |exact quotient| <= q and
// |exact D| - D.e >= d_low > 0.
double quotient_error(Bounded num, double q, double d_e, double d_low) {
  const double e = (num.e + q * d_e) / d_low;
  return e + u * (q + e);
}

}  // namespace

// The bound on |direct CCE - estimate| at a grid point: the estimate's
// distance from the exact value on the model sums (FFT error, propagated by
// the identity z'H'^-1 z' - z'H^-1 z = 2 dz.v - v'dH v + r'H'^-1 r with
// r = dz - dH v) plus the direct scan's distance from the same value.
double point_bound(const PointTerms& p, const ObjectTerms& o) {
  const double W = o.W;
  const double e_fw = o.e_fw, dz = o.dz;
  // Each entry of H from the FFT and the weight sum, and the rounding of H,
  // its eigenvalues and determinant, as a perturbation of H.
  const double eps_H =
      e_fw / 2 + (2 * p.rho_c + e_fw) * e_fw + o.W_err + 8 * u * (W + p.rho_c * p.rho_c + p.h_sum);
  const double eta = 2 * eps_H;
  const double gap = p.l_min - eta;
  const double e_det = p.h_sum * eps_H + 3 * eps_H * eps_H + 8 * u * p.h_sum * p.h_sum;
  if (!(gap > 0) || !(p.d_abs - e_det > 0)) return inf;
  const double r = dz + eta * p.vn;
  const double own = 16 * u * (p.h_sum * p.zn * p.zn + p.zn * p.vn * p.h_sum * p.h_sum) / p.d_abs;
  const double dF = 2 * p.vn * dz + eta * p.vn * p.vn + r * r / gap + own;
  const double vb =
      (p.vn + r / gap + 16 * u * p.h_sum * p.zn / p.d_abs) * rounding_margin;  // |(B, C)| of the model
  const double dA = p.rho_c * (r / gap) + e_fw * vb;
  const double A_abs = o.vm_abs + p.rho_c * p.vn;
  const double E_fft = (dF + o.w_minus_1 * (2 * A_abs * dA + dA * dA)) / o.var + 8 * u * p.est_abs;

  // The direct scan's distance from the same exact value, in four steps.
  // (i) Its cosines and sines differ from those of the model angles, per
  // sample, by the epoch's deviation from the ideal grid, the rounding of
  // f_k (k df (1 + u) over up to (n - 1)^2 / L turns), its own angle (two
  // products and the remainder by the rounded 2 pi: 3u of the angle) and
  // the sine-cosine error. The exact CCE on the sums of its own values s'
  // then differs from the model's by the same identity as above.
  const double g_n = gamma_of(o.n), g_n1 = gamma_of(o.n + 1), g_2 = gamma_of(2);
  const double e = 2 * pi * p.fk * o.dev_max * bound_margin + pi * (o.n - 1) * u * bound_margin * o.grid_ratio +
                   3 * u * 2 * pi * o.t_max * p.fk * bound_margin + sincos_error_units * u;
  const double dS1 = W * e, dS2 = W * (2 * e + e * e), dSy = o.y_abs * e;  // sums of c, of c^2, of y c
  const double dz_i = std::sqrt(2.0) * (dSy + o.vm_abs * dS1);
  const double eta_i = 2 * (dS2 + (2 * p.rho_c + dS1) * dS1);
  const double gap_i = gap - eta_i;  // smaller eigenvalue of H', at least
  if (!(gap_i > 0)) return inf;
  const double r_i = dz_i + eta_i * vb;
  const double dF_i = 2 * vb * dz_i + eta_i * vb * vb + r_i * r_i / gap_i;
  const double vb1 = vb + r_i / gap_i;       // |(B', C')|
  const double rho1 = p.rho_c + dS1;         // |(Sc', Ss')|
  const double Ab1 = o.vm_abs + rho1 * vb1;  // |A'|
  const double dA_i = p.rho_c * (r_i / gap_i) + dS1 * vb1 * std::sqrt(2.0);
  const double Ab = o.vm_abs + p.rho_c * vb;  // |A| <= |vm| + |(Sc, Ss)| |(B, C)|
  const double E_i = dF_i + o.w_minus_1 * (2 * Ab * dA_i + dA_i * dA_i);

  // (ii) Its sums carry the summation errors sigma; the exact solution p~
  // of its system on them, put into the model sum over its own values,
  // moves Q by 2 p'(sigma_b - sigma_M p~) + 2 (W - 1) A' dA + dp' M_W dp,
  // with |dp| <= ||M_1^-1|| (|sigma_b| + ||sigma_M|| |p~|) and
  // ||M_1^-1|| <= (1 + |(Sc, Ss)|)^2 max(1, 1 / l_min(H)).
  const double sig1 = g_n * W * (1 + e), sig2 = g_n1 * W * (1 + e) * (1 + e), sigy = g_n * o.y_abs * (1 + e);
  const double inv_M1 = (1 + rho1) * (1 + rho1) * std::max(1.0, 1 / gap_i);
  const double p_abs = Ab1 + vb1;
  const double sig_M = 2 * sig1 + 2 * sig2;
  const double dp_ii = inv_M1 * (std::sqrt(2.0) * sigy + sig_M * p_abs) * (1 + 1e-6);
  const double vb2 = vb1 + dp_ii, Ab2 = Ab1 + dp_ii;  // |(B~, C~)|, |A~|
  const double E_ii = 2 * (std::sqrt(2.0) * vb1 * sigy + sig1 * std::sqrt(2.0) * (Ab1 * vb2 + vb1 * Ab2) +
                           2 * sig2 * vb1 * vb2) +
                      2 * o.w_minus_1 * Ab2 * dp_ii + 3 * W * dp_ii * dp_ii;

  // (iii) Its Cramer solve in floating point, fosyl's order, on its sums
  // (inputs exact, only the roundings): a running error bound.
  const double rho2 = rho1 + sig1;
  const double zy = o.vm_abs * rho2 + p.zn + dz + dz_i + sigy * std::sqrt(2.0);  // |(Syc, Sys)|, each
  const Bounded bSc{rho2, 0}, bSs{rho2, 0};
  const Bounded bScc{W * (1 + 3 * e) + sig2, 0}, bSss{W * (1 + 3 * e) + sig2, 0},
      bScs{W * (0.5 + 2 * e) + sig2, 0};
  const Bounded bSyc{zy, 0}, bSys{zy, 0};
  const Bounded bvm{o.vm_abs, 0};
  const Bounded M1 = bScc * bSss - bScs * bScs;
  const Bounded M2 = bSc * bSss - bScs * bSs;
  const Bounded M3 = bSc * bScs - bScc * bSs;
  const Bounded D = (M1 - bSc * M2) + bSs * M3;
  const Bounded N1 = bSyc * bSss - bScs * bSys;
  const Bounded N2 = bSyc * bScs - bScc * bSys;
  const Bounded P1 = bSc * bSys - bSyc * bSs;
  const Bounded numA = (bvm * M1 - bSc * N1) + bSs * N2;
  const Bounded numB = (N1 - bvm * M2) + bSs * P1;
  const Bounded numC = ((bScc * bSys - bSyc * bScs) - bSc * P1) + bvm * M3;
  // The exact D on its sums is the determinant of their H, at least the
  // square of its smaller eigenvalue.
  const double sig_H = 2 * (sig2 + (2 * rho2 + sig1) * sig1);
  const double l_d = gap_i - sig_H;
  const double d_low = (l_d > 0 ? l_d * l_d : 0) - D.e;
  if (!(d_low > 0)) return inf;
  const double Ae = quotient_error(numA, Ab2, D.e, d_low);
  const double Be = quotient_error(numB, vb2, D.e, d_low);
  const double Ce = quotient_error(numC, vb2, D.e, d_low);
  const double dp_iii = Ae + Be + Ce;
  const double E_iii = 2 * (Ae * o.vm_abs + (Be + Ce) * zy) + 2 * dp_iii * (3 * dp_ii + o.w_minus_1 * Ab2) +
                       3 * W * dp_iii * dp_iii;

  // (iv) Its model sum: m_j = (A + B c_j) + C s_j rounded twice, squared,
  // weighted and summed in order; then Q - vm^2 and the division by var.
  const double mb = Ab2 + Ae + std::sqrt(2.0) * (vb2 + Be + Ce);  // |m_j|
  const double dm = g_2 * (Ab2 + Ae + 2 * (vb2 + Be + Ce));
  const double E_iv = 2 * dm * W * mb + W * dm * dm + g_n1 * W * (mb + dm) * (mb + dm);
  const double Qm = W * (mb + dm) * (mb + dm);
  const double vm2 = o.vm_abs * o.vm_abs;
  const double num_e = E_i + E_ii + E_iii + E_iv;
  const double E_dir =
      (num_e + u * vm2 + u * (Qm + vm2 * (1 + u))) / o.var + u * (p.est_abs + E_fft + num_e / o.var) * 2;

  const double bound = bound_safety * (E_fft + E_dir);
  return std::isfinite(bound) ? bound : inf;
}

}  // namespace spectral::screen_bound
