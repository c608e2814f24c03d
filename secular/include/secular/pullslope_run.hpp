// pullslope's run: the averaged disturbing function of each planet on one
// small body, its slopes in e, i, N and P (forward differences, or
// central ones), and the secular rates per century; one block of nine lines
// appended to pullslope.sal.
//
// Cost: 5 np Ns^2 inverse distances (twice that with central slopes).
#pragma once

#include "secular/accuracy_options.hpp"
#include "text/text_layer.hpp"

namespace secular {

inline constexpr int pullslope_samples_per_orbit = 400;

// Reads pullslope.ent, computes, then opens pullslope.sal and writes the
// block. Raises the text layer's errors and ProgramError refusals.
void run_pullslope(text_layer::TextLayer& io, const AccuracyOptions& options);

}  // namespace secular
