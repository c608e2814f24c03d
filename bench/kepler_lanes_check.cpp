// A long check of the Kepler lanes against the C library and the scalar
// loop, for after a change of compiler, library or processor: `count`
// sines per thread (Kepler's range, magnitudes 2^-30 .. 2^27, arguments
// next to multiples of pi/2 up to the reduction's limit, random bit
// patterns) and `rings` rings of 200 mean anomalies at random e below
// 0.9995, all on every core. Prints the differences found (none expected).
//
// Usage: kepler_lanes_check [sines per thread (100000000)] [rings (1000000)]
#include <omp.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "lanes/library_sincos.hpp"
#include "secular/kepler_paths.hpp"
#include "secular/orbit_sampling.hpp"
#include "secular/secular_constants.hpp"

namespace {

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

long check_sines(long per_thread) {
  std::atomic<long> differing{0};
#pragma omp parallel
  {
    std::mt19937_64 rng(1000 + omp_get_thread_num());
    std::uniform_real_distribution<double> kepler(-1.0, 7.3), unit(0.0, 1.0);
    const double half_pi = std::atan(1.0) * 2.0;
    constexpr int block = 1 << 16;
    std::vector<double> x(block), lanes(block);
    for (long done = 0; done < per_thread; done += block) {
      const int family = static_cast<int>((done / block) % 4);
      for (int q = 0; q < block; ++q) {
        if (family == 0) {
          x[q] = kepler(rng);
        } else if (family == 1) {
          x[q] = (q % 2 ? -1.0 : 1.0) * std::exp2(-30.0 + 57.0 * unit(rng));
        } else if (family == 2) {
          const double multiple = static_cast<double>(static_cast<long>(unit(rng) * 6.7e7)) * half_pi;
          const auto offset = static_cast<std::int64_t>(rng() % 2001) - 1000;
          x[q] = std::bit_cast<double>(bits(multiple) + static_cast<std::uint64_t>(offset));
        } else {
          x[q] = std::bit_cast<double>(rng());
        }
      }
      lanes::library_sine_avx2(x.data(), lanes.data(), block);
      for (int q = 0; q < block; ++q) {
        const double library = std::sin(x[q]);
        if (bits(library) != bits(lanes[q]) && differing.fetch_add(1) < 10)
          std::printf("sin(%a): library %a, lanes %a\n", x[q], library, lanes[q]);
      }
    }
  }
  return differing.load();
}

long check_rings(long rings) {
  std::atomic<long> differing{0};
#pragma omp parallel
  {
    std::mt19937_64 rng(77 + omp_get_thread_num());
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> M(200), E(200);
#pragma omp for schedule(dynamic)
    for (long r = 0; r < rings; ++r) {
      const double e = unit(rng) * 0.9995, P = unit(rng) * 12.0 - 6.0;
      for (int k = 0; k < 200; ++k)
        M[k] = secular::reduce_mean_anomaly(((k + 1.0) / 200.0) * secular::two_pi - P);
      secular::solve_kepler_each(M.data(), 200, e, E.data(), secular::KeplerPath::lanes);
      for (int k = 0; k < 200; ++k)
        if (bits(E[k]) != bits(secular::solve_kepler(M[k], e)) && differing.fetch_add(1) < 10)
          std::printf("e = %a, M = %a: lanes differ from solve_kepler\n", e, M[k]);
    }
  }
  return differing.load();
}

}  // namespace

int main(int argc, char** argv) {
  if (!secular::kepler_lanes_available()) {
    std::printf("the Kepler lanes do not run on this processor or library\n");
    return 1;
  }
  const long sines = argc > 1 ? std::atol(argv[1]) : 100'000'000;
  const long rings = argc > 2 ? std::atol(argv[2]) : 1'000'000;
  const long sine_faults = check_sines(sines);
  std::printf("sines: %ld of %ld differ\n", sine_faults, sines * omp_get_max_threads());
  const long ring_faults = check_rings(rings);
  std::printf("Kepler solutions: %ld of %ld differ\n", ring_faults, rings * 200);
  return sine_faults == 0 && ring_faults == 0 ? 0 : 1;
}
