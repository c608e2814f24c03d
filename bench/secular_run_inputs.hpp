// Pieces shared by the benchmarks of whole secular runs: the planets of the
// secular tools' input files (a e i node perihelion mass, one line each) and
// the median of a set of run times.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace suite_bench {

// The eight planets, Mercury to Neptune.
inline const char* const planets8 =
    "0.387 0.2056 7.005 48.33 77.46 1.66e-7\n0.723 0.0068 3.395 76.68 131.6 2.448e-6\n"
    "1.000 0.0167 0.000 0.0 102.9 3.04e-6\n1.524 0.0934 1.850 49.56 336.1 3.227e-7\n"
    "5.203 0.0484 1.304 100.47 14.73 9.548e-4\n9.537 0.0539 2.486 113.66 92.60 2.859e-4\n"
    "19.19 0.0473 0.773 74.02 170.95 4.366e-5\n30.07 0.0086 1.770 131.78 44.96 5.151e-5\n";

// The four giant planets, Jupiter to Neptune (the last four lines above).
inline const char* const planets4 =
    "5.203 0.0484 1.304 100.47 14.73 9.548e-4\n9.537 0.0539 2.486 113.66 92.60 2.859e-4\n"
    "19.19 0.0473 0.773 74.02 170.95 4.366e-5\n30.07 0.0086 1.770 131.78 44.96 5.151e-5\n";

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

}  // namespace suite_bench
