// Forward FFTs (FFTW3) of any length for many threads: the one module of the
// program's FFTs, for the line search's screen and properfreq alike. FFTW's
// planner is not thread-safe: every plan is made once per kind and length
// under one lock and cached for the run, with FFTW_ESTIMATE (which times
// nothing, so that the same length always gets the same plan); executing a
// plan on other arrays of the same alignment (the new-array execute) is safe
// from any thread. Cost O(n log n) per transform.
#pragma once

#include <fftw3.h>

#include <complex>
#include <cstddef>

namespace spectral {

// Arrays aligned as FFTW plans them (at least one element each).
struct FftArrayFree {
  void operator()(void* p) const { fftw_free(p); }
};
double* fft_real_array(std::size_t count);
fftw_complex* fft_complex_array(std::size_t count);

// An owned array of complex numbers with FFTW's alignment.
class FftBuffer {
 public:
  FftBuffer() = default;
  explicit FftBuffer(std::size_t n) { reserve(n); }
  ~FftBuffer() { release(); }
  FftBuffer(FftBuffer&& o) noexcept : data_(o.data_), size_(o.size_) {
    o.data_ = nullptr;
    o.size_ = 0;
  }
  FftBuffer& operator=(FftBuffer&& o) noexcept;
  FftBuffer(const FftBuffer&) = delete;
  FftBuffer& operator=(const FftBuffer&) = delete;

  std::complex<double>* data() { return data_; }
  std::size_t size() const { return size_; }
  // Grows to at least n elements (contents not kept).
  void reserve(std::size_t n);

 private:
  void release();
  std::complex<double>* data_ = nullptr;
  std::size_t size_ = 0;
};

// The real-to-complex plan of `length` points, out of place, for arrays
// from fft_real_array (length) and fft_complex_array (length / 2 + 1).
fftw_plan real_forward_plan(int length);

// out[j] = sum_m in[m] exp(-2 pi i j m / n), j = 0..n-1. Both arrays from
// FftBuffer (or fft_complex_array), at least n long, distinct.
void complex_forward(std::size_t n, std::complex<double>* in, std::complex<double>* out);

}  // namespace spectral
