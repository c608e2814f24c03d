// Identical or crossing orbits can put a body sample exactly on a planet
// sample: the inverse distance of that pair is infinite, and with it the
// averaged disturbing function and every slope and rate. The tools refuse
// such a point, naming the planet, instead of writing infinities.
#pragma once

#include <string_view>

#include "secular/inverse_distance_sum.hpp"
#include "secular/orbit_samples.hpp"

namespace secular {

// Whether a sample of the body slots first_body_slot .. first_body_slot +
// copies - 1 lies on a sample of planet_slot (squared distance 0), ns
// samples per ring. Costs copies ns^2 differences; called only on failure.
bool samples_coincide(const OrbitSamples& samples, int first_body_slot, int copies, int planet_slot, int ns);

// Refuses (text_layer::ProgramError, the message after `context`) the first
// planet p whose R[c][p], for c < copies, is not a finite number: a
// coincidence of samples when there is one, otherwise the function itself.
// Returns when every value is finite.
void refuse_non_finite_potential(const CopyPlanetTable& R, int copies, int np, const OrbitSamples& samples,
                                 int first_body_slot, int first_planet_slot, int ns,
                                 std::string_view context);

// The same for a sum over the planets (the level map's value at one point).
void refuse_non_finite_total(double total, int np, const OrbitSamples& samples, int body_slot,
                             int first_planet_slot, int ns, std::string_view context);

}  // namespace secular
