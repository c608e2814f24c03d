// Proper elements of one object: the terms of z = e exp(i varpi) and
// zeta = i exp(i Omega) (i in degrees), their names, the free terms (proper
// g and s), the proper e and i as the synthetic-proper-element catalogues
// define them (Knezevic & Milani 2000, Celest. Mech. Dyn. Astron. 78, 17:
// the mean modulus of the free oscillation, the signal with its forced terms
// removed; the free term's amplitude when the free oscillation is one
// line), and uncertainties: of the frequencies and the terms' amplitudes
// from the joint fit's covariance and its spread over running windows, of
// the proper e and i from the spread of the mean modulus over the windows
// and the difference of the span's two halves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "proper/frequency_analysis.hpp"
#include "proper/fundamental_frequencies.hpp"
#include "proper/proper_history.hpp"
#include "proper/term_identification.hpp"

namespace proper {

inline constexpr double arcsec_per_turn = 1296000.0;

struct ProperOptions {
  AnalysisOptions analysis;
  FundamentalTable fundamentals = default_fundamentals();
  double years_per_unit = 1.0;    // history time unit in years
  int windows = 5;                // running windows for the uncertainties
  double window_fraction = 0.5;   // each window spans this fraction of the span
  double window_share = 0.05;     // terms weaker than this share of the strongest are held
                                  // at their whole-span values in the windows
  double frequency_factor = 3.0;  // uncertainty = factor x spread over the windows
  double amplitude_factor = 5.0;
  double proper_factor = 1.5;     // uncertainty of e_p and i_p: factor x the larger of the windows'
                                  // spread scaled by window_fraction and half the halves' difference
  double white_band = 2.0;        // the covariance enters e_p's and i_p's uncertainty when the
                                  // residual around the free line is at most this times white noise's
  double modulation_share = 0.01;  // flag_modulated: the free oscillation's mean modulus and its
                                   // line's amplitude differ by more than this share
  double tolerance = 0.05;         // arcsec/yr, naming a term after a frequency
  double unresolved_widths = 1.0;  // see flag_unresolved
};

struct FoundTerm {
  double cycles = 0;        // frequency, cycles per year
  double arcsec = 0;        // frequency, arcsec/yr
  double amplitude = 0;     // |c|: dimensionless for z, degrees for zeta
  double phase = 0;         // degrees in [0, 360), of the term at t = 0 of the history
  double sigma_arcsec = 0;  // NaN when fewer than two windows could be fitted
  double sigma_amplitude = 0;
  std::string label;  // "free", "g5", "2g6-g5", "-" (unnamed)
};

struct SignalResult {
  std::vector<FoundTerm> terms;  // strongest first
  int free = -1;                 // index of the free term, -1 if none
  std::int32_t flag = 0;         // FreeTermFlag bits
  double proper_amplitude = 0;   // mean modulus of the free oscillation (NaN without a free term)
  double sigma_proper = 0;
};

struct ProperElements {
  std::int32_t object = 0;
  std::int32_t samples = 0;
  double mean_a = 0;        // AU, over the object's records
  double e_p = 0, i_p = 0;  // mean moduli of the free oscillations (i_p in degrees); NaN if none
  double g = 0, s = 0;      // arcsec/yr; NaN if none
  double sigma_e = 0, sigma_i = 0, sigma_g = 0, sigma_s = 0;
  std::int32_t flag = 0;  // z's bits | zeta's bits << zeta_flag_shift
  SignalResult z, zeta;
};

// Analyses one row of the history. `ws` is the calling thread's. An object
// whose epoch times do not increase strictly (or contain NaN) gets no terms.
ProperElements analyse_proper(const ProperHistory& history, std::int32_t row, const ProperOptions& options,
                              AnalysisWorkspace& ws);

// The same on signals given directly (the object's epochs as `index`).
ProperElements analyse_signals(std::int32_t object, const ComplexSignal& z, const ComplexSignal& zeta,
                               double mean_a, const ProperOptions& options, AnalysisWorkspace& ws);

}  // namespace proper
