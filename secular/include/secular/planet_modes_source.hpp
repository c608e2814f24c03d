// The planets' modes a run asks for with --planet-modes: read from a term
// table of properfreq, or computed from the input planets by first-order
// secular theory.
#pragma once

#include <memory>
#include <vector>

#include "secular/accuracy_options.hpp"
#include "secular/planet_modes.hpp"
#include "secular/planet_source.hpp"
#include "secular/secular_input.hpp"

namespace secular {

// One PlanetModes per planet of `planets`: options.planet_modes is
// "laplace-lagrange" or the name of a term table (planet p takes the table's
// p-th object in order of first appearance, or object planet_objects[p]).
// A table that cannot be read, that has fewer objects than planets, or that
// lacks a named object is refused (text_layer::ProgramError naming the file).
std::vector<PlanetModes> planet_modes_for(const AccuracyOptions& options, const PlanetTable& planets,
                                          double central_mass);

// The run's source of planet rings: the input's fixed planets without
// --planet-modes, else the planets on their modes.
std::unique_ptr<PlanetSource> make_planet_source(const AccuracyOptions& options, const PlanetTable& planets,
                                                 double central_mass, int ns);

}  // namespace secular
