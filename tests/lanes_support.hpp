// What the vector lanes' tests share: a double's bits, and the lanes tested
// wherever the processor has AVX2 and FMA.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace lanes_support {

inline std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

inline bool processor_has_lanes() {
#if defined(__x86_64__)
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
  return false;
#endif
}

}  // namespace lanes_support

// The kernels are tested wherever the processor has them, whether or not
// the check at first use lets the programs take them, so that a fault in
// the lanes fails here instead of quietly turning them off.
#define REQUIRE_LANES() \
  if (!lanes_support::processor_has_lanes()) GTEST_SKIP() << "no AVX2 and FMA on this processor"
