// Real forward FFT plans (FFTW3), one per length, shared by every thread.
// FFTW's planner is not thread-safe: plans are made under a lock and cached
// for the run; executing a plan on other arrays (the new-array execute) is
// safe from any thread. No FFT value ever reaches an output file, so the
// planner's choice of algorithm may differ between runs.
#pragma once

#include <fftw3.h>

#include <cstddef>

namespace spectral {

// The r2c plan of `length` points, out of place, for arrays from
// fft_real_array / fft_complex_array.
fftw_plan real_forward_plan(int length);

// Arrays aligned as FFTW plans them.
struct FftArrayFree {
  void operator()(void* p) const { fftw_free(p); }
};
double* fft_real_array(std::size_t count);
fftw_complex* fft_complex_array(std::size_t count);

}  // namespace spectral
