// Kepler's equation for many mean anomalies at once, four lanes to a ymm
// register, each lane its own sample, with a sine that gives the C
// library's bits.
//
// The substitution E <- M + e sin E spends nearly all its time in the sine.
// Its result is only the scalar loop's if every sine is the library's bit
// for bit, so the lanes take the shared library lanes' sine (lanes/), which
// carries the library's own algorithm operation by operation; that sine's
// check at first use decides whether these lanes run at all, and its tests
// hold it to the library on tens of millions of arguments.
//
// Like the ring kernels, the code lives in its own file compiled for its
// instruction set, takes plain pointers, uses nothing of the standard
// library but the C library's sine, and is called only after the processor
// has been asked.
#pragma once

namespace secular::kepler_lanes {

// The substitution E <- M + e sin E for the samples M[k], k < n, with E[k]
// holding each starting value on entry: repeated while successive values
// differ by more than 1e-12, exactly as solve_kepler repeats it, and E[k]
// left at the value that settled, with settled[k] = 1 (others are left as
// they are). Lanes take the samples in the given order (a permutation of
// 0..n-1; the order changes no value, only how well the lanes are kept
// busy). Returns -1 when every sample settled; stops at the first sample
// found still moving after step_limit substitutions and returns its number.
int substitute_avx2(const double* M, const int* order, int n, double e, long step_limit, double* E,
                    unsigned char* settled);

}  // namespace secular::kepler_lanes
