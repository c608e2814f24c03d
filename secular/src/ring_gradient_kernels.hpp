// The innermost loop of the exact gradient on each instruction set: a group
// of consecutive body samples (one per vector lane) against one planet ring,
// each lane summing, over the planet's samples l = 0..ns-1 in order, 1/d and
// (r_j - r_l)/d^3 with its own accumulators. Every operation is correctly
// rounded in every lane (no fused operations), so each lane gives the plain
// loop's doubles bit for bit. Like ring_kernels.hpp, the vector forms live
// in files of their own, compiled for their set and called only on
// processors that have it.
#pragma once

namespace secular::ring_gradient_kernels {

// Writes s0, gx, gy, gz of `width` lanes; returns a bit per lane set when a
// pair of that lane came strictly inside `radius`.
using GradientKernel = unsigned (*)(const double* bx, const double* by, const double* bz, const double* px,
                                    const double* py, const double* pz, int ns, double radius, double* s0,
                                    double* gx, double* gy, double* gz);

inline constexpr int sse2_width = 4;
inline constexpr int avx2_width = 8;
inline constexpr int avx512_width = 16;

unsigned gradient_sums_sse2(const double* bx, const double* by, const double* bz, const double* px,
                            const double* py, const double* pz, int ns, double radius, double* s0, double* gx,
                            double* gy, double* gz);
unsigned gradient_sums_avx2(const double* bx, const double* by, const double* bz, const double* px,
                            const double* py, const double* pz, int ns, double radius, double* s0, double* gx,
                            double* gy, double* gz);
unsigned gradient_sums_avx512(const double* bx, const double* by, const double* bz, const double* px,
                              const double* py, const double* pz, int ns, double radius, double* s0,
                              double* gx, double* gy, double* gz);

}  // namespace secular::ring_gradient_kernels
