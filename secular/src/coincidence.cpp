#include "secular/coincidence.hpp"

#include <cmath>
#include <string>

#include "secular/sampling_report.hpp"
#include "text/text_error.hpp"

namespace secular {

bool samples_coincide(const OrbitSamples& s, int first_body_slot, int copies, int planet_slot, int ns) {
  for (int c = 0; c < copies; ++c) {
    const int b = first_body_slot + c;
    for (int j = 0; j < ns; ++j)
      for (int k = 0; k < ns; ++k) {
        const double dx = s.x[b][j] - s.x[planet_slot][k];
        const double dy = s.y[b][j] - s.y[planet_slot][k];
        const double dz = s.z[b][j] - s.z[planet_slot][k];
        if (dx * dx + dy * dy + dz * dz == 0.0) return true;
      }
  }
  return false;
}

namespace {

[[noreturn]] void refuse(bool coincide, int planet, std::string_view context) {
  const std::string p = number_text(static_cast<long>(planet + 1));
  std::string text(context);
  if (coincide) {
    text += "a sample of the body lies exactly on a sample of planet " + p +
            " (identical or crossing orbits): the inverse distance there is infinite";
  } else {
    text += "the averaged disturbing function of planet " + p + " is not a finite number";
  }
  throw text_layer::ProgramError(text);
}

}  // namespace

void refuse_non_finite_potential(const CopyPlanetTable& R, int copies, int np, const OrbitSamples& samples,
                                 int first_body_slot, int first_planet_slot, int ns,
                                 std::string_view context) {
  for (int p = 0; p < np; ++p) {
    bool finite = true;
    for (int c = 0; c < copies; ++c) finite = finite && std::isfinite(R[c][p]);
    if (!finite)
      refuse(samples_coincide(samples, first_body_slot, copies, first_planet_slot + p, ns), p, context);
  }
}

void refuse_non_finite_total(double total, int np, const OrbitSamples& samples, int body_slot,
                             int first_planet_slot, int ns, std::string_view context) {
  if (std::isfinite(total)) return;
  for (int p = 0; p < np; ++p)
    if (samples_coincide(samples, body_slot, 1, first_planet_slot + p, ns)) refuse(true, p, context);
  throw text_layer::ProgramError(
      std::string(context) +
      "the averaged disturbing function summed over the planets is not a finite number");
}

}  // namespace secular
