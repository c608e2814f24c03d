// The normalised weights of the latest window, kept for the next series
// with the same epochs, length and span (mostly every object of a history).
#pragma once

#include <cstdint>
#include <vector>

namespace spectral {

// The weights depend on nothing else, so their cosines and divisions are
// made once and copied after.
struct WindowCache {
  std::int32_t count = 0;  // 0: nothing kept
  double t_mid = 0, span = 0, two_pi = 0;
  std::vector<double> time, weight;
};

}  // namespace spectral
