// Four fits at once, one frequency to each of four vector lanes: for every
// sample the four angles, their sines and cosines and the terms of the
// seven sums, so that one pass over the series serves four frequencies and
// the sums' additions run four to an instruction. Each lane does, operation
// by operation, what fosyl does for its frequency (the angle's two
// products, the exact fast remainder or fmod off its fast path, the
// library's sincos as the lanes give it, the sums in index order): the same
// bits. Compiled for AVX2 and FMA; called only where the processor has both
// and the library's lanes passed their check.
#pragma once

#include <cstdint>

namespace spectral {

// The seven sums of fosyl for the frequencies f[0..3]: sums[s][q] for
// s = Sc, Ss, Scc, Scs, Sss, Syc, Sys and lane q. The cosines and sines go
// to cs[4 i + q] and sn[4 i + q] for the model sum.
void fit_sums_four_avx2(const double* t, const double* w, const double* y, std::int32_t n, const double* f,
                        double* cs, double* sn, double (*sums)[4]);

// Q[q] = sum_i w_i ((A_q + B_q c) + C_q s)^2 in index order, from the
// cosines and sines that fit_sums_four_avx2 left.
void model_square_four_avx2(const double* w, std::int32_t n, const double* cs, const double* sn, const double* A,
                            const double* B, const double* C, double* Q);

}  // namespace spectral
