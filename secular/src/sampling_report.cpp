#include "secular/sampling_report.hpp"

#include <charconv>
#include <cmath>

#include "secular/secular_constants.hpp"
#include "text/text_error.hpp"

namespace secular {

std::string number_text(double value) {
  if (std::isnan(value)) return "nan";  // whatever its sign bit
  char buf[40];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  (void)ec;
  return std::string(buf, end);
}

std::string number_text(long value) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  (void)ec;
  return std::string(buf, end);
}

std::string_view body_copy_name(int copy) {
  static constexpr std::string_view names[] = {
      "the body", "the body's copy with e + 0.0001", "the body's copy with i + 0.0003 rad",
      "the body's copy with N + 0.0006 rad", "the body's copy with P + 0.0006 rad"};
  return copy >= 0 && copy < 5 ? names[copy] : "the body";
}

std::string sampling_refusal(std::string_view who, const SamplingFault& fault, const SecularOrbit& o) {
  std::string text(who);
  text += " cannot be sampled: ";
  text += fault.what();
  text += " (a = " + number_text(o.a) + " AU, e = " + number_text(o.e) +
          ", i = " + number_text(o.i / deg_to_rad) + " deg, N = " + number_text(o.N / deg_to_rad) +
          " deg, P = " + number_text(o.P / deg_to_rad) + " deg)";
  return text;
}

void sample_planets(const SecularOrbit* orbits, int np, int first_slot, int ns, OrbitSamples& samples) {
  for (int p = 0; p < np; ++p) {
    try {
      sample_orbit(orbits[p], first_slot + p, ns, samples);
    } catch (const SamplingFault& fault) {
      throw text_layer::ProgramError(sampling_refusal("planet " + number_text(static_cast<long>(p + 1)), fault, orbits[p]));
    }
  }
}

}  // namespace secular
