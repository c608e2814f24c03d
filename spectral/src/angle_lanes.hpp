// The fit's angles four at a time: theta_i = two_pi_remainder((2 pi t_i) f)
// with the programs' 2 pi, the same bits as the scalar loop (every
// operation of two_pi_remainder is exact but the two products forming the
// angle, which are the loop's own; arguments off its fast path go to
// std::fmod lane by lane, as there). Compiled for AVX2, called only where
// the processor has it.
#pragma once

namespace spectral {

// Whether the processor runs the lanes (asked once).
bool angle_lanes_available();

// out[i] = two_pi_remainder((reduction_two_pi * t[i]) * f) for i < n.
void reduce_angles_avx2(const double* t, double f, double* out, int n);

}  // namespace spectral
