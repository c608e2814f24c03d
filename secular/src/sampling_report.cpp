#include "secular/sampling_report.hpp"

#include <array>
#include <charconv>
#include <cmath>

#include "secular/disturbing_function.hpp"
#include "secular/secular_constants.hpp"
#include "text/text_error.hpp"

namespace secular {

namespace {

// A displacement as written in a copy's name: the shortest fixed-point text
// that reads back as the same double ("0.0001", not "1e-04").
std::string step_text(double step) {
  char buf[40];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, step, std::chars_format::fixed);
  (void)ec;
  return std::string(buf, end);
}

}  // namespace

std::string_view body_copy_name(int copy) {
  static const std::array<std::string, body_copies> names = {
      "the body", "the body's copy with e + " + step_text(e_step),
      "the body's copy with i + " + step_text(i_step) + " rad",
      "the body's copy with N + " + step_text(node_step) + " rad",
      "the body's copy with P + " + step_text(perihelion_step) + " rad"};
  return copy >= 0 && copy < body_copies ? names[copy] : names[0];
}

std::string sampling_refusal(std::string_view who, const SamplingFault& fault, const SecularOrbit& o) {
  std::string text(who);
  text += " cannot be sampled: ";
  if (fault.reason == SamplingFault::Reason::kepler_step_limit) {
    // Which eccentricity it was, in the words of the refusal.
    text +=
        "its eccentricity e = " + number_text(o.e) +
        " is too close to 1 for the substitution of Kepler's equation to settle: near aphelion its iterates"
        " stay more than 1e-12 apart";
  } else {
    text += fault.what();
  }
  text += " (a = " + number_text(o.a) + " AU, e = " + number_text(o.e) +
          ", i = " + number_text(o.i / deg_to_rad) + " deg, N = " + number_text(o.N / deg_to_rad) +
          " deg, P = " + number_text(o.P / deg_to_rad) + " deg)";
  return text;
}

void sample_or_refuse(const SecularOrbit& orbit, int slot, int ns, OrbitSamples& samples,
                      std::string_view context, std::string_view who) {
  try {
    sample_orbit(orbit, slot, ns, samples);
  } catch (const SamplingFault& fault) {
    throw text_layer::ProgramError(std::string(context) + sampling_refusal(who, fault, orbit));
  }
}

void sample_planets(const SecularOrbit* orbits, int np, int first_slot, int ns, OrbitSamples& samples) {
  for (int p = 0; p < np; ++p) {
    // Planets are numbered from 1 in the input file and in the message.
    const std::string who = "planet " + number_text(static_cast<long>(p) + 1);
    sample_or_refuse(orbits[p], first_slot + p, ns, samples, "", who);
  }
}

}  // namespace secular
