#include "secular/pullslope_run.hpp"

#include <memory>
#include <string_view>
#include <vector>

#include "secular/central_slopes.hpp"
#include "secular/coincidence.hpp"
#include "secular/disturbing_function.hpp"
#include "secular/moving_planets.hpp"
#include "secular/planet_modes_source.hpp"
#include "secular/orbit_sampling.hpp"
#include "secular/sampling_report.hpp"
#include "secular/secular_input.hpp"

namespace secular {

namespace {

constexpr int ns = pullslope_samples_per_orbit;

// A table line: the label, then one value per planet. With more than eight
// planets the format starts again on a continuation line whose label field
// is blank, followed by the remaining values.
void write_table_line(text_layer::TextLayer& io, std::string_view label,
                      const std::array<double, max_planets>& v, int np) {
  static const auto format = text_layer::FieldFormat::parse("(A20,8E15.6)");
  std::vector<text_layer::Value> values;
  values.reserve(max_planets + 1);
  values.emplace_back(label);
  for (int p = 0; p < np; ++p) values.emplace_back(v[p]);
  io.write_fields(1, format, values);
}

}  // namespace

void run_pullslope(text_layer::TextLayer& io, const AccuracyOptions& options) {
  const PullslopeInput input = read_pullslope_input(io, 1, "pullslope.ent");
  // The input's planets, or those of their modes at the time --at.
  const PlanetTable planets =
      options.planet_modes.empty()
          ? input.planets
          : planets_on_modes_at(input.planets, planet_modes_for(options, input.planets, input.central_mass),
                                options.at);
  const int np = planets.used();

  auto samples = std::make_unique<OrbitSamples>();
  const SecularOrbit nominal = to_radians(input.body);
  CopyPlanetTable R{};
  PotentialSlopes slopes;
  if (options.central_slopes) {
    sample_planets(planets.orbit.data(), np, first_planet_slot, ns, *samples);
    const CentralSteps steps = central_steps(nominal);
    CentralTables tables;
    evaluate_central(central_copies(nominal, steps), central_copy_name, planets.mass.data(), np, ns, nullptr,
                     "", *samples, tables);
    R = tables.plus;
    slopes = central_slopes(tables, steps, np);
  } else {
    const auto copies = displace_body(nominal);
    for (int c = 0; c < body_copies; ++c)
      sample_or_refuse(copies[c], body_slot + c, ns, *samples, "", body_copy_name(c));
    sample_planets(planets.orbit.data(), np, first_planet_slot, ns, *samples);
    secular_potential(*samples, planets.mass.data(), np, ns, R);
    refuse_non_finite_potential(R, body_copies, np, *samples, body_slot, first_planet_slot, ns, "");
    slopes = potential_slopes(R, np);
  }
  const SecularRates rates =
      secular_rates_per_century(slopes, nominal.a, nominal.e, nominal.i, input.central_mass);

  io.open_append(1, "pullslope.sal");
  io.write_free(1, {"Rsec y derivadas parciales generadas por cada planeta"});
  write_table_line(io, "Rsec  ", R[0], np);
  write_table_line(io, "dR/de  ", slopes.dR_de, np);
  write_table_line(io, "dR/di  ", slopes.dR_di, np);
  write_table_line(io, "dR/dN  ", slopes.dR_dN, np);
  write_table_line(io, "dR/dP  ", slopes.dR_dP, np);
  static const auto rate_line = text_layer::FieldFormat::parse("(A20,4E15.6)");
  io.write_fields(1, rate_line, {"d(eiNP)/dt total =  ", rates.de, rates.di, rates.dN, rates.dP});
  io.write_free(1, {"(derivadas de angulos en grados por siglo)"});
  io.write_free(1, {"  "});
  io.close_unit(1);
}

}  // namespace secular
