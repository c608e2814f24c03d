// The C library's sine and cosine over arrays, bit for bit, four at a time
// where the processor has AVX2 and FMA and the lanes give the library's
// bits (library_sincos_avx2.hpp carries the library's algorithm), else the
// library itself one argument after another. Arguments the lanes do not
// take (not finite, or |x| from 105414350 on) go to the library.
// Cost: about a quarter of the library's per argument in the lanes.
#pragma once

namespace lanes {

// Whether the lanes run: the processor has AVX2 and FMA, and the lanes give
// the library's sin, cos and sincos bit for bit on the borders of its
// branches and table cells and on random arguments (checked once, at first
// use), so that a different C library falls back instead of changing a bit.
bool library_lanes_available();

// out[k] = sin(x[k]), cos(x[k]) for k < n. out may be x itself.
void library_sine(const double* x, double* out, int n);
void library_cosine(const double* x, double* out, int n);
// sincos(x[k], &sine[k], &cosine[k]) for k < n: the library's sincos, which
// is its sin and cos but for a few arguments between 0.855469 and 2.426265
// in magnitude (its pair reduces pi/2 - |x| once for both, sin otherwise).
// cosine may be x itself.
void library_sincos(const double* x, double* sine, double* cosine, int n);

// The lanes without the check, for tests (AVX2 and FMA processors; on other
// processors the library one argument after another).
void library_sine_avx2(const double* x, double* out, int n);
void library_cosine_avx2(const double* x, double* out, int n);
void library_sincos_avx2(const double* x, double* sine, double* cosine, int n);

}  // namespace lanes
