// The bound of the FFT screen at one grid point: how far the direct scan's
// CCE there can be from the screen's estimate, from the terms of the point
// and of the object (docs/EXACTNESS.md). Plain arithmetic on plain data.
#pragma once

#include <cstdint>
#include <limits>

namespace spectral::screen_bound {

inline constexpr double u = 0x1p-53;             // unit roundoff of double
inline constexpr long double u_ld = 0x1p-63L;    // of long double (x87, 64 bits), with a factor 2 to spare
inline constexpr double pi = 3.141592653589793;  // the bounds carry a margin for its rounding
inline constexpr double inf = std::numeric_limits<double>::infinity();

// A bounding quantity formed in floating point (or with the rounded pi) is
// taken a hundredth larger, against its own roundings.
inline constexpr double bound_margin = 1.01;
// A magnitude from a rounded square root or product of a few roundings.
inline constexpr double root_margin = 1 + 2 * u;
// A bounding quantity of a few roundings, taken larger by far more than
// they can move it.
inline constexpr double rounding_margin = 1 + 1e-12;

// What the bound at one grid point depends on. The bound grows with each of
// these but l_min and d_abs, with which it falls.
struct PointTerms {
  double rho_c = 0;    // |(Sc, Ss)| of the model, bounded
  double vn = 0;       // |(B, C)| estimated
  double zn = 0;       // |(z1, z2)| estimated
  double h_sum = 0;    // |H11| + |H22| + 2 |H12|
  double l_min = 0;    // smaller eigenvalue of H
  double d_abs = 0;    // |det H|
  double est_abs = 0;  // |estimate|
  double fk = 0;       // |f_k|
};

struct ObjectTerms {
  std::int32_t n = 0;
  double W = 0, W_err = 0, w_minus_1 = 0, w_minus_1_signed = 0;  // weight sum
  double e_fw = 0, dz = 0;                                       // FFT errors of the weight sums, of z
  double y_abs = 0, vm_abs = 0, var = 0;
  double dev_max = 0, t_max = 0;  // epochs' deviation from the ideal grid, largest |t|
  double grid_ratio = 1;          // 2 (n - 1) / L, L the FFT length (1 for equally spaced epochs)
};

// Points whose smaller eigenvalue of H is below this share of the weight
// sum get a bound of their own.
inline constexpr double regular_eigenvalue = 0.05;

// The bound on |direct CCE - estimate| at a grid point (infinite where it
// cannot be made finite).
double point_bound(const PointTerms& p, const ObjectTerms& o);

}  // namespace spectral::screen_bound
