#include "proper/fft_plans.hpp"

#include <fftw3.h>

#include <new>

namespace proper {

FftBuffer::FftBuffer(std::size_t n) { reserve(n); }

FftBuffer::~FftBuffer() {
  if (data_ != nullptr) fftw_free(data_);
}

FftBuffer& FftBuffer::operator=(FftBuffer&& o) noexcept {
  if (this != &o) {
    if (data_ != nullptr) fftw_free(data_);
    data_ = o.data_;
    size_ = o.size_;
    o.data_ = nullptr;
    o.size_ = 0;
  }
  return *this;
}

void FftBuffer::reserve(std::size_t n) {
  if (n <= size_) return;
  if (data_ != nullptr) fftw_free(data_);
  data_ = reinterpret_cast<std::complex<double>*>(fftw_malloc(n * sizeof(fftw_complex)));
  if (data_ == nullptr) throw std::bad_alloc();
  size_ = n;
}

FftPlans::~FftPlans() {
  for (auto& [n, plan] : plans_) fftw_destroy_plan(static_cast<fftw_plan>(plan));
}

void FftPlans::forward(std::size_t n, std::complex<double>* in, std::complex<double>* out) {
  fftw_plan plan = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = plans_.find(n);
    if (it == plans_.end()) {
      // Planned on arrays of its own: FFTW_ESTIMATE does not time anything,
      // and fftw_malloc gives these and every FftBuffer the same alignment.
      FftBuffer a(n), b(n);
      plan = fftw_plan_dft_1d(static_cast<int>(n), reinterpret_cast<fftw_complex*>(a.data()),
                              reinterpret_cast<fftw_complex*>(b.data()), FFTW_FORWARD, FFTW_ESTIMATE);
      if (plan == nullptr) throw std::bad_alloc();
      plans_.emplace(n, plan);
    } else {
      plan = static_cast<fftw_plan>(it->second);
    }
  }
  fftw_execute_dft(plan, reinterpret_cast<fftw_complex*>(in), reinterpret_cast<fftw_complex*>(out));
}

FftPlans& fft_plans() {
  static FftPlans plans;
  return plans;
}

}  // namespace proper
