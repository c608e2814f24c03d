#include "fft_plans.hpp"

#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

namespace spectral {

namespace {

struct PlanCache {
  std::mutex lock;
  std::unordered_map<int, fftw_plan> plans;
  ~PlanCache() {
    for (auto& entry : plans) fftw_destroy_plan(entry.second);
  }
};

PlanCache& plan_cache() {
  static PlanCache cache;
  return cache;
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

fftw_plan real_forward_plan(int length) {
  PlanCache& cache = plan_cache();
  std::lock_guard<std::mutex> hold(cache.lock);
  const auto found = cache.plans.find(length);
  if (found != cache.plans.end()) return found->second;
  // Planned on arrays of the same alignment as the ones it will run on.
  std::unique_ptr<double, FftArrayFree> in(fft_real_array(static_cast<std::size_t>(length)));
  std::unique_ptr<fftw_complex, FftArrayFree> out(
      fft_complex_array(static_cast<std::size_t>(length / 2 + 1)));
  const fftw_plan plan = fftw_plan_dft_r2c_1d(length, in.get(), out.get(), FFTW_ESTIMATE);
  if (!plan) throw std::bad_alloc();
  cache.plans.emplace(length, plan);
  return plan;
}

}  // namespace spectral
