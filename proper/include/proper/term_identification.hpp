// Which term of z (or zeta) is the body's own: each term is named after a
// planetary fundamental frequency, a simple combination of them, or left
// unnamed; the free term is the strongest term not named as forced.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "proper/fundamental_frequencies.hpp"

namespace proper {

// Flag bits of one signal (z: as they stand; zeta: shifted by 4 bits, so that
// each of zeta's is 16 times z's).
enum FreeTermFlag : std::int32_t {
  flag_ambiguous = 1,         // another unnamed term within the uncertainties of the free term
                              // (frequency or amplitude): which one is free is not clear
  flag_forced_strongest = 2,  // the strongest term is a forced one
  flag_unresolved = 4,        // the free frequency lies within the resolution width(s) of a
                              // fundamental frequency: the span is too short to part them
  flag_no_free = 8,           // no free term: every term named as forced, or none found
  flag_modulated = 256,       // the free oscillation is modulated: its mean modulus (the proper
                              // element) and its line's amplitude differ by more than 1 %
};
inline constexpr int zeta_flag_shift = 4;

struct TermEstimate {
  double arcsec = 0;           // frequency, arcsec/yr
  double amplitude = 0;        // |c|
  double sigma_arcsec = 0;     // uncertainty of the frequency (NaN: unknown)
  double sigma_amplitude = 0;  // uncertainty of the amplitude (NaN: unknown)
};

struct IdentificationRules {
  double tolerance = 0.05;          // arcsec/yr: a term this close to a frequency takes its name
  double resolution = 0;            // arcsec/yr: 1/T of the span
  double unresolved_widths = 1;     // flag_unresolved within this many resolution widths
  double combination_share = 0.25;  // a combination is named only below this share of
                                    // the strongest fundamental term's amplitude
};

struct Identification {
  std::vector<std::string> label;  // per term: "free", "g5", "2g6-g5", "s6+g5-g6", or "-"
  int free = -1;                   // index of the free term, -1 if none
  std::int32_t flag = 0;           // FreeTermFlag bits
};

// `terms` strongest first. `own` holds the fundamentals of the signal (g for
// z, s for zeta); for zeta `others` holds g, whose differences shift an s
// (s6 + g5 - g6); for z it is empty. A term takes a combination's name only
// when its amplitude is below rules.combination_share of the strongest term
// named after a fundamental: a combination's amplitude is of second order in
// the forced ones, and a stronger term there is taken for the free one.
Identification identify_terms(const std::vector<TermEstimate>& terms, const std::vector<Fundamental>& own,
                              const std::vector<Fundamental>& others, const IdentificationRules& rules);

}  // namespace proper
