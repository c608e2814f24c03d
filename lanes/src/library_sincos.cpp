#include "lanes/library_sincos.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace lanes {

namespace {

// The library one argument after another: where the lanes do not run.
void sine_loop(const double* x, double* out, int n) {
  for (int k = 0; k < n; ++k) out[k] = std::sin(x[k]);
}
void cosine_loop(const double* x, double* out, int n) {
  for (int k = 0; k < n; ++k) out[k] = std::cos(x[k]);
}
void sincos_loop(const double* x, double* sine, double* cosine, int n) {
  for (int k = 0; k < n; ++k) {
    const double v = x[k];
    ::sincos(v, &sine[k], &cosine[k]);
  }
}

#if defined(SUITE_X86_LANES)
bool processor_has_lanes() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

// A few thousand arguments on the borders of the library's branches and
// table cells, around multiples of pi/2, and spread over the range.
std::vector<double> check_arguments() {
  std::vector<double> x;
  auto around = [&](double v) {
    double below = v, above = v;
    for (int k = 0; k < 4; ++k) {
      for (double s : {below, above, -below, -above}) x.push_back(s);
      below = std::nextafter(below, 0.0);
      above = std::nextafter(above, 1e300);
    }
  };
  for (double v : {0x1p-27, 0x1p-26, 0.126, 0.855469, 0.8554687500000001, 2.426265, 2.4262650000000004,
                   105414350.0 / 2, 0x1.ad1fb54442d18p+0})
    around(v);
  for (int k = 0; k <= 220; ++k) around(k / 256.0);
  const double half_pi = std::atan(1.0) * 2.0;
  for (int k = 1; k <= 64; ++k) around(k * half_pi);
  for (int k = 0; k <= 220; ++k) around(half_pi - k / 256.0);
  for (int k = 1; k <= 24; ++k) around(std::ldexp(half_pi, k));
  std::uint64_t state = 0x9e3779b97f4a7c15u;
  for (int k = 0; k < 2048; ++k) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    const double unit = static_cast<double>(state >> 11) * 0x1p-53;
    x.push_back(unit * 16.0 - 8.0);
    x.push_back(std::ldexp(unit, static_cast<int>(state & 63) - 40));
  }
  x.push_back(0.0);
  x.push_back(-0.0);
  x.push_back(0x1p-1074);
  return x;
}

// The library's sin and cos called apart: a compiler may turn a sin and a
// cos of the same argument into one sincos, which is not always their bits.
double (*const volatile library_sin)(double) = ::sin;
double (*const volatile library_cos)(double) = ::cos;

bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

bool lanes_match_library() {
  const std::vector<double> x = check_arguments();
  const int n = static_cast<int>(x.size());
  std::vector<double> s(x.size()), c(x.size()), ps(x.size()), pc(x.size());
  library_sine_avx2(x.data(), s.data(), n);
  library_cosine_avx2(x.data(), c.data(), n);
  library_sincos_avx2(x.data(), ps.data(), pc.data(), n);
  for (std::size_t k = 0; k < x.size(); ++k) {
    double ls, lc;
    ::sincos(x[k], &ls, &lc);
    if (!same_bits(s[k], library_sin(x[k])) || !same_bits(c[k], library_cos(x[k])) || !same_bits(ps[k], ls) ||
        !same_bits(pc[k], lc))
      return false;
  }
  return true;
}
#endif

}  // namespace

#if !defined(SUITE_X86_LANES)
// Without the lanes the entry points for tests are the library's loops.
void library_sine_avx2(const double* x, double* out, int n) { sine_loop(x, out, n); }
void library_cosine_avx2(const double* x, double* out, int n) { cosine_loop(x, out, n); }
void library_sincos_avx2(const double* x, double* sine, double* cosine, int n) {
  sincos_loop(x, sine, cosine, n);
}
#endif

bool library_lanes_available() {
#if defined(SUITE_X86_LANES)
  static const bool available = processor_has_lanes() && lanes_match_library();
  return available;
#else
  return false;
#endif
}

void library_sine(const double* x, double* out, int n) {
#if defined(SUITE_X86_LANES)
  if (library_lanes_available()) return library_sine_avx2(x, out, n);
#endif
  sine_loop(x, out, n);
}

void library_cosine(const double* x, double* out, int n) {
#if defined(SUITE_X86_LANES)
  if (library_lanes_available()) return library_cosine_avx2(x, out, n);
#endif
  cosine_loop(x, out, n);
}

void library_sincos(const double* x, double* sine, double* cosine, int n) {
#if defined(SUITE_X86_LANES)
  if (library_lanes_available()) return library_sincos_avx2(x, sine, cosine, n);
#endif
  sincos_loop(x, sine, cosine, n);
}

}  // namespace lanes
