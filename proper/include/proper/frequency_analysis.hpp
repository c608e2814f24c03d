// Iterative frequency analysis of one complex signal: the strongest term of
// the residual by the maximum of its Hann-windowed Fourier amplitude (FFT on
// the padded grid, then Newton steps to the maximum of the continuous
// amplitude), then a joint least-squares fit of all the terms found so far
// (frequencies, amplitudes and phases), the fit subtracted, and again.
// No two terms lie within a resolution width 1/T of each other: the spectrum
// is masked around every accepted term, and a candidate that the joint fit
// pulls within 1/T of another is dropped (the pair stays one term, refitted)
// and its frequency masked; the search goes on past either case.
// Cost per term: one FFT of the padded grid, a few passes over the samples,
// and the joint fit (joint_fit.hpp).
#pragma once

#include <cstdint>
#include <vector>

#include "spectral/fft_plans.hpp"
#include "proper/joint_fit.hpp"
#include "proper/signal_frame.hpp"

namespace proper {

// Every switch of the analysis, in one place.
struct AnalysisOptions {
  int max_terms = 10;                // terms per signal at most
  double relative_threshold = 1e-3;  // stop when a new term's amplitude < this x the first's
  int pad_factor = 2;                // FFT grid at least this many times the series' grid
  bool hann_fit = false;             // weights of the joint fit: Hann window (true) or uniform
  int max_iterations = 40;           // per joint fit
  std::int32_t min_samples = 16;     // shorter series are not analysed
  double min_separation = 0.5;       // resolution widths 1/T: closer terms count as one
  int max_candidates = 30;           // candidates tried per signal (accepted or dropped)
};

struct AnalysisWorkspace {
  spectral::FftBuffer grid, spectrum;
  FitWorkspace fit;
  std::vector<double> weight;
};

// Terms found in the frame, strongest first; empty when the series is too
// short or vanishes.
std::vector<Term> analyse_signal(const SignalFrame& f, const AnalysisOptions& options, AnalysisWorkspace& ws);

// The fit's weights for a frame under the options.
const std::vector<double>& fit_weights(const SignalFrame& f, const AnalysisOptions& options,
                                       AnalysisWorkspace& ws);

// The strongest term of `residual` (windowed amplitude maximum) outside the
// masked bands (within `mask_half_width` rad per unit of a `masked`
// frequency), amplitude from the windowed Fourier sum. Exposed for tests.
// With reuse_spectrum the spectrum of the previous call (the same residual)
// is scanned again instead of transformed anew.
Term strongest_term(const SignalFrame& f, const std::vector<std::complex<double>>& residual, int pad_factor,
                    AnalysisWorkspace& ws, const std::vector<double>& masked = {},
                    double mask_half_width = 0, bool reuse_spectrum = false);

}  // namespace proper
