// Sampling several orbits at once, their rings split into parts over threads.
#pragma once

#include "secular/orbit_samples.hpp"
#include "secular/secular_orbit.hpp"

namespace secular {

// Fills slots first_slot .. first_slot+count-1 with the rings of orbits[0..
// count-1], ns samples each, with `threads` threads (one: no parallel
// region). The samples are those of sample_orbit. Returns false when the
// kernel refused some sample; the caller then samples the orbits one by one
// with sample_orbit to meet the same refusal in the same order.
bool sample_orbits_in_threads(const SecularOrbit* orbits, int count, int first_slot, int ns,
                              OrbitSamples& samples, int threads);

}  // namespace secular
