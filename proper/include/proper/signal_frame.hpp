// A complex signal on its own sample times, as the frequency analysis and the
// joint fit see it: times centred on the middle of the span, the Hann window,
// and the grid positions that place the samples on an FFT grid.
#pragma once

#include <complex>
#include <cstdint>
#include <vector>

namespace proper {

inline constexpr double two_pi = 6.283185307179586;

// Samples of z = k + i h or zeta = q + i p of one object, times increasing.
struct ComplexSignal {
  std::vector<double> t;  // sample times, history unit
  std::vector<std::complex<double>> value;
  std::vector<std::int32_t> index;  // epoch of each sample, increasing
};

struct SignalFrame {
  std::int32_t n = 0;                   // samples
  double t_ref = 0;                     // middle of the span: t = t_ref + u
  double span = 0;                      // T = last time - first time
  std::vector<double> u;                // t - t_ref
  std::vector<double> hann;             // 1 + cos(2 pi u / T), normalised to sum 1
  std::vector<std::complex<double>> z;  // the signal
  std::vector<std::int32_t> grid;       // index - first index: position on the FFT grid
  std::int32_t grid_length = 0;         // last grid position + 1
  double step = 0;                      // grid step in time: span / (grid_length - 1)
  bool uniform = false;                 // every t lies on t_first + grid * step
};

// Builds the frame of samples [first, last) of a signal.
SignalFrame make_frame(const ComplexSignal& s, std::size_t first, std::size_t last);

// out[k] = exp(i omega u_k), omega in radians per time unit. On a uniform
// grid each phasor is a product of three from sin and cos (the start of its
// block of 256 grid steps, and its step within the block as 16 c + d), a few
// units in the last place from the direct value at about 50 sin and cos
// pairs per 5100 samples; otherwise every sample takes its own sin and cos.
// Deterministic: the same inputs give the same bits whatever the thread.
void phasors(const SignalFrame& f, double omega, std::complex<double>* out);

}  // namespace proper
