// Forward complex FFTs of any length for many threads. FFTW's planner is not
// thread-safe: plans are made once per length under a mutex (FFTW_ESTIMATE,
// so the same length always gets the same plan), and every thread executes
// them on its own arrays through the new-array interface. Cost O(n log n).
#pragma once

#include <complex>
#include <cstddef>
#include <map>
#include <mutex>

namespace proper {

// An array of complex numbers with FFTW's alignment, owned.
class FftBuffer {
 public:
  FftBuffer() = default;
  explicit FftBuffer(std::size_t n);
  ~FftBuffer();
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
  std::complex<double>* data_ = nullptr;
  std::size_t size_ = 0;
};

class FftPlans {
 public:
  ~FftPlans();
  // out[j] = sum_m in[m] exp(-2 pi i j m / n), j = 0..n-1. Both arrays from
  // FftBuffer, at least n long, distinct.
  void forward(std::size_t n, std::complex<double>* in, std::complex<double>* out);

 private:
  std::mutex mutex_;
  std::map<std::size_t, void*> plans_;  // fftw_plan by length
};

// The plans of the whole program.
FftPlans& fft_plans();

}  // namespace proper
