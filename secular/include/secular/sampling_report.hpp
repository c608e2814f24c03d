// Words for a refusal of the sampling kernel: which orbit, why, and its
// elements, for the message a secular tool stops with.
#pragma once

#include <string>
#include <string_view>

#include "secular/orbit_sampling.hpp"
#include "secular/secular_orbit.hpp"
#include "text/message_number.hpp"

namespace secular {

// "<who> cannot be sampled: <reason> (a = 2.5 AU, e = 1.2, i = 10 deg, N = 80 deg,
// P = 150 deg)", angles shown in degrees.
std::string sampling_refusal(std::string_view who, const SamplingFault& fault, const SecularOrbit& orbit);

// Names of the body's five orbits in the tools with displaced copies ("the
// body", "the body's copy with e + 0.0001", ...), the steps written from the
// displacements themselves.
std::string_view body_copy_name(int copy);

// Samples `orbit` into `slot`; an orbit the kernel refuses stops the run with
// a text_layer::ProgramError "<context><who> cannot be sampled: ...", where
// `context` places the refusal in the run ("step 3 (t = 2 years): ") or is
// empty.
void sample_or_refuse(const SecularOrbit& orbit, int slot, int ns, OrbitSamples& samples,
                      std::string_view context, std::string_view who);

// Samples the planets' rings once, planet p into slot first_slot + p; a
// planet the kernel cannot sample stops the run (text_layer::ProgramError naming it).
void sample_planets(const SecularOrbit* orbits, int np, int first_slot, int ns, OrbitSamples& samples);

// Numbers in the refusals: the text layer's writer of numbers in messages.
using text_layer::number_text;

}  // namespace secular
