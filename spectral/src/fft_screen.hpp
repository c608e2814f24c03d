// The FFT screen of one object's grid: for every grid point an estimate of
// the CCE the direct scan computes there and a bound on its distance from
// it, from real FFTs of length L = 2(n - 1) for equally spaced epochs.
// O(n log n) per object.
//
// For equally spaced epochs t_0 + j dt the grid frequencies k df are those
// of a DFT of length L, so the FFTs of the weights and of the centred values
// (y_j - vm w_j) give every sum of the fit at once, the squared ones through
// index 2k. The CCE is formed in the time-shift invariant form
// z' H^-1 z / var (H the 2x2 covariance of cosine and sine, z the centred
// value sums). Epochs off the ideal grid enter the sums by Taylor terms in
// their deviations (more FFTs, one pair per order); the ideal grid is fitted
// to all epochs, with the DFT length next to the fitted step or, where each
// leaves too much drift, the chirp transform at that step (chirp_transform.hpp).
// What is left of the
// deviations, the direct scan's own rounding (angles, sine and cosine, sums, its Cramer solve with
// 1 for the weight sum, the model sum, the division) and the FFT's error are
// bounded per grid point from the object's own data; a point whose bound
// cannot be made finite (the singular Nyquist point, f = 0) gets an
// infinite bound. The estimate decides nothing: it only tells which grid
// points need the exact fit.
#pragma once

#include <memory>
#include <vector>

#include "chirp_transform.hpp"
#include "spectral/fft_plans.hpp"
#include "spectral/fit_series.hpp"
#include "spectral/fosyl.hpp"
#include "spectral/grid_scan.hpp"
#include "spectral/line_scan.hpp"

namespace spectral {

struct ScreenWorkspace::Buffers {
  int length = 0;              // FFT length the real arrays hold
  std::size_t complex_count = 0;  // entries of each complex array
  std::unique_ptr<double, FftArrayFree> weight_in, value_in;
  // Per Taylor order m of the epochs' deviations d from the ideal grid: the
  // FFTs of w d^m and of the centred values times d^m (order 0 alone for
  // equally spaced epochs).
  std::vector<std::unique_ptr<fftw_complex, FftArrayFree>> weight_out, value_out;
  std::vector<double> estimate;      // per grid point
  std::vector<double> bound;         // |direct CCE - estimate| <= bound
  std::vector<unsigned char> exact;  // grid points that get the exact fit
  std::vector<std::int32_t> exact_points;  // their indices, and frequencies
  std::vector<double> exact_frequency;
  std::vector<FitResult> exact_fit;

  // What depends only on the epochs and the weights (the weights' FFT in
  // weight_out among it), kept for the next object with the same ones.
  struct WeightTerms {
    int points = 0;  // 0: nothing kept
    double step = 0;
    int fft_length = 0;  // L, from the step fitted to the epochs; 0 for the chirp
    // Epochs whose fitted step no DFT length meets closely enough: the sums
    // by the chirp transform at the step beta (cycles per grid index and
    // epoch), the deviations about the fitted step itself.
    bool chirp = false;
    long double beta = 0;
    double w_abs = 0;  // sum |w_j|
    std::vector<double> time, weight;
    long double weight_sum = 0;
    double w_sq = 0, dev_max = 0, t_max = 0, dev_error = 0;
    std::vector<double> deviation;  // d_j, rounded
    int orders_done = -1;           // Taylor orders whose weight FFTs are kept
    // With Taylor terms, the weights' sums per grid point (at f_k: Sc, Ss;
    // at 2 f_k: the cosine and sine sums), formed with sums_orders orders.
    std::vector<double> sc, ss, c2, s2;
    int sums_orders = -1;
  } weights;
  ChirpPlan chirp_weights, chirp_values;  // K = 2n - 1 and K = n outputs

  void size_for(int fft_length, int points, int orders);
};

// Fills buffers.estimate and buffers.bound for the grid points that are not
// skipped. Returns false, touching nothing the caller reads, when the screen
// does not apply: fewer than 4 points, epochs too far from equally spaced
// (phase deviation from the fitted grid above 1 rad at the Nyquist
// frequency), or a non-finite time, weight, value or variance.
// Deviations above 1e-7 rad are taken into the sums by Taylor terms
// (FFTs of w d^m and of the values times d^m, times (2 pi i f)^m / m!).
bool screen_grid(const FitSeries& series, const ScanGrid& grid, ScreenWorkspace::Buffers& buffers);

}  // namespace spectral
