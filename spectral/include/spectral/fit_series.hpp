// The weighted series that the line search fills for one object and fosyl
// reads: sample times, normalised weights and weighted values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace spectral {

struct FitSeries {
  std::int32_t count = 0;              // n, samples in use
  std::vector<double> time;            // t_1..t_n, epoch times of the history
  std::vector<double> weighted_value;  // y_i = w_i * x_i
  std::vector<double> weight;          // w_i, normalised to sum 1
  double two_pi = 6.283185307179586;   // 2 pi; order fixed: see EXACTNESS
  double weighted_mean = 0;            // vm = sum of y_i
  // Reduce the angles by the library's std::fmod even for the programs'
  // 2 pi (the same bits, about twice the time of a fit): the scan as it was
  // first written, kept as the reference that benchmarks time.
  bool library_remainder = false;
  // Reduce the angles and take the library's sincos one angle after
  // another instead of in vector lanes (the same bits): the fit as first
  // written, kept as the reference that benchmarks time.
  bool scalar_angles = false;

  // Sets the tables' length, zero-filled, for series of up to `capacity`
  // samples (a resize, not a reservation), so that
  // refilling them per object allocates nothing.
  void size_for(std::size_t capacity) {
    time.assign(capacity, 0.0);
    weighted_value.assign(capacity, 0.0);
    weight.assign(capacity, 0.0);
  }
};

}  // namespace spectral
