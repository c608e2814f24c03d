#include "spectral/fft_plans.hpp"

#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

namespace spectral {

namespace {

enum class PlanKind { real_forward, complex_forward };

struct PlanCache {
  std::mutex lock;  // over the planner and the map
  std::map<std::pair<PlanKind, std::size_t>, fftw_plan> plans;
  ~PlanCache() {
    for (auto& entry : plans) fftw_destroy_plan(entry.second);
  }
};

PlanCache& plan_cache() {
  static PlanCache cache;
  return cache;
}

// The cached plan of this kind and length, made by `make` on arrays of the
// alignment of those it will run on when there is none yet.
template <typename Make>
fftw_plan cached_plan(PlanKind kind, std::size_t length, Make make) {
  PlanCache& cache = plan_cache();
  std::lock_guard<std::mutex> hold(cache.lock);
  const auto key = std::make_pair(kind, length);
  const auto found = cache.plans.find(key);
  if (found != cache.plans.end()) return found->second;
  const fftw_plan plan = make();
  if (!plan) throw std::bad_alloc();
  cache.plans.emplace(key, plan);
  return plan;
}

}  // namespace

double* fft_real_array(std::size_t count) {
  auto* p = static_cast<double*>(fftw_malloc(sizeof(double) * (count > 0 ? count : 1)));
  if (!p) throw std::bad_alloc();
  return p;
}

fftw_complex* fft_complex_array(std::size_t count) {
  auto* p = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * (count > 0 ? count : 1)));
  if (!p) throw std::bad_alloc();
  return p;
}

FftBuffer& FftBuffer::operator=(FftBuffer&& o) noexcept {
  if (this != &o) {
    release();
    data_ = o.data_;
    size_ = o.size_;
    o.data_ = nullptr;
    o.size_ = 0;
  }
  return *this;
}

void FftBuffer::release() {
  if (data_ != nullptr) fftw_free(data_);
  data_ = nullptr;
  size_ = 0;
}

void FftBuffer::reserve(std::size_t n) {
  if (n <= size_) return;
  release();
  data_ = reinterpret_cast<std::complex<double>*>(fft_complex_array(n));
  size_ = n;
}

fftw_plan real_forward_plan(int length) {
  return cached_plan(PlanKind::real_forward, static_cast<std::size_t>(length), [&] {
    const auto n = static_cast<std::size_t>(length);
    std::unique_ptr<double, FftArrayFree> in(fft_real_array(n));
    std::unique_ptr<fftw_complex, FftArrayFree> out(fft_complex_array(n / 2 + 1));
    return fftw_plan_dft_r2c_1d(length, in.get(), out.get(), FFTW_ESTIMATE);
  });
}

void complex_forward(std::size_t n, std::complex<double>* in, std::complex<double>* out) {
  const fftw_plan plan = cached_plan(PlanKind::complex_forward, n, [&] {
    std::unique_ptr<fftw_complex, FftArrayFree> a(fft_complex_array(n)), b(fft_complex_array(n));
    return fftw_plan_dft_1d(static_cast<int>(n), a.get(), b.get(), FFTW_FORWARD, FFTW_ESTIMATE);
  });
  fftw_execute_dft(plan, reinterpret_cast<fftw_complex*>(in), reinterpret_cast<fftw_complex*>(out));
}

}  // namespace spectral
