// The innermost loop of the double sum on each instruction set: a group of
// consecutive body samples of one copy (one per vector lane) against one
// planet ring, each lane summing 1/distance over the planet's samples
// l = 0..ns-1 in order with its own accumulator. Square root and division are
// correctly rounded in every lane, so each lane is the plain loop's value
// bit for bit.
//
// The vector forms live in their own files, compiled for their instruction
// set and called only after the processor has been asked; they take plain
// pointers and include nothing but the intrinsics, so that no shared inline
// code is ever compiled for a wider set than the processor running it.
#pragma once

namespace secular::ring_kernels {

// One call: `width` body samples starting at bx/by/bz against the planet
// ring px/py/pz of ns samples. Writes the width sums to out[0..width-1] and
// returns a bit per lane (lane k = bit k) that is set when some pair of that
// lane came strictly inside `radius`; with watch false the radius is ignored
// and 0 returned.
using RingKernel = unsigned (*)(const double* bx, const double* by, const double* bz, const double* px,
                                const double* py, const double* pz, int ns, bool watch, double radius,
                                double* out);

inline constexpr int sse2_width = 4;     // two xmm registers
inline constexpr int avx2_width = 8;     // two ymm registers
inline constexpr int avx512_width = 16;  // two zmm registers

unsigned ring_sums_sse2(const double* bx, const double* by, const double* bz, const double* px,
                        const double* py, const double* pz, int ns, bool watch, double radius, double* out);
unsigned ring_sums_avx2(const double* bx, const double* by, const double* bz, const double* px,
                        const double* py, const double* pz, int ns, bool watch, double radius, double* out);
unsigned ring_sums_avx512(const double* bx, const double* by, const double* bz, const double* px,
                          const double* py, const double* pz, int ns, bool watch, double radius, double* out);

}  // namespace secular::ring_kernels
