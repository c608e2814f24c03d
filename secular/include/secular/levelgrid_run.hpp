// levelgrid's run: the averaged disturbing function (without k^2) over the
// grid of argument of perihelion 0..180 degrees and eccentricity 0.00..0.99
// at the input body's Kozai-type constant, appended to levelgrid.sal with a
// console line per argument of perihelion.
//
// Cost: 181 blocks of up to 100 grid points, each a ring of Ns Kepler
// solutions and np Ns^2 inverse distances.
#pragma once

#include "secular/run_progress.hpp"
#include "text/text_layer.hpp"

namespace secular {

// Reads levelgrid.ent, samples the planets, then writes the grid, its
// points computed in parallel and written in order; progress counts the
// 181 blocks. Raises the text layer's errors and ProgramError refusals
// ("grid point w = 35 deg, e = 0.07: ...").
void run_levelgrid(text_layer::TextLayer& io, RunProgress& progress);

}  // namespace secular
