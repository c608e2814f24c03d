// The program's one FFT module: both kinds of transform against the direct
// sum of their definition, and plans made from many threads at once (one
// lock over the planner) giving the same bits as plans made on one thread.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <thread>
#include <vector>

#include "spectral/fft_plans.hpp"

namespace {

using cplx = std::complex<double>;

// X_j = sum_m x_m exp(-2 pi i j m / n), summed directly in long double.
std::vector<cplx> direct_dft(const std::vector<cplx>& x) {
  const std::size_t n = x.size();
  std::vector<cplx> out(n);
  for (std::size_t j = 0; j < n; ++j) {
    long double re = 0, im = 0;
    for (std::size_t m = 0; m < n; ++m) {
      const long double a = -2 * 3.14159265358979323846264L * static_cast<long double>((j * m) % n) / n;
      re += x[m].real() * std::cos(a) - x[m].imag() * std::sin(a);
      im += x[m].real() * std::sin(a) + x[m].imag() * std::cos(a);
    }
    out[j] = {static_cast<double>(re), static_cast<double>(im)};
  }
  return out;
}

std::vector<cplx> signal(std::size_t n, double seed) {
  std::vector<cplx> x(n);
  for (std::size_t m = 0; m < n; ++m) x[m] = {std::sin(seed * (m + 1)), std::cos(seed * 0.7 * m * m)};
  return x;
}

std::vector<cplx> complex_fft(const std::vector<cplx>& x) {
  spectral::FftBuffer in(x.size()), out(x.size());
  std::copy(x.begin(), x.end(), in.data());
  spectral::complex_forward(x.size(), in.data(), out.data());
  return std::vector<cplx>(out.data(), out.data() + x.size());
}

std::vector<cplx> real_fft(const std::vector<cplx>& x) {
  const std::size_t n = x.size();
  std::unique_ptr<double, spectral::FftArrayFree> in(spectral::fft_real_array(n));
  std::unique_ptr<fftw_complex, spectral::FftArrayFree> out(spectral::fft_complex_array(n / 2 + 1));
  for (std::size_t m = 0; m < n; ++m) in.get()[m] = x[m].real();
  fftw_execute_dft_r2c(spectral::real_forward_plan(static_cast<int>(n)), in.get(), out.get());
  std::vector<cplx> X(n / 2 + 1);
  for (std::size_t j = 0; j < X.size(); ++j) X[j] = {out.get()[j][0], out.get()[j][1]};
  return X;
}

TEST(FftPlans, BothKindsAgreeWithTheDirectSum) {
  for (const std::size_t n : {16u, 45u, 48u, 80u, 97u}) {
    const std::vector<cplx> x = signal(n, 0.37 + n);
    const std::vector<cplx> X = complex_fft(x), Xd = direct_dft(x);
    std::vector<cplx> real_part(n);
    for (std::size_t m = 0; m < n; ++m) real_part[m] = x[m].real();
    const std::vector<cplx> R = real_fft(x), Rd = direct_dft(real_part);
    for (std::size_t j = 0; j < n; ++j) EXPECT_LT(std::abs(X[j] - Xd[j]), 1e-12 * n) << n << " " << j;
    for (std::size_t j = 0; j < R.size(); ++j) EXPECT_LT(std::abs(R[j] - Rd[j]), 1e-12 * n) << n << " " << j;
  }
}

TEST(FftPlans, PlansMadeFromManyThreadsGiveTheBitsOfOneThread) {
  // Lengths not planned before in this test program: the threads race to
  // plan them, both kinds at once.
  const std::vector<std::size_t> lengths = {60, 72, 90, 120, 150, 160};
  std::vector<std::vector<std::vector<cplx>>> seen(8);
  std::vector<std::thread> team;
  for (std::size_t t = 0; t < seen.size(); ++t) {
    team.emplace_back([&, t] {
      for (const std::size_t n : lengths) {
        const std::vector<cplx> x = signal(n, 1.5);
        seen[t].push_back(t % 2 == 0 ? complex_fft(x) : real_fft(x));
        seen[t].push_back(t % 2 == 0 ? real_fft(x) : complex_fft(x));
      }
    });
  }
  for (std::thread& t : team) t.join();
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    const std::vector<cplx> x = signal(lengths[i], 1.5);
    const std::vector<cplx> c = complex_fft(x), r = real_fft(x);
    for (std::size_t t = 0; t < seen.size(); ++t) {
      EXPECT_EQ(seen[t][2 * i + (t % 2)], c) << lengths[i];
      EXPECT_EQ(seen[t][2 * i + 1 - (t % 2)], r) << lengths[i];
    }
  }
}

}  // namespace
