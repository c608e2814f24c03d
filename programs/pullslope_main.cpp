// pullslope: the averaged disturbing function of each planet on one small
// body, its slopes in e, i, node and perihelion, and the secular rates per
// century; one block of nine lines appended to pullslope.sal.
#include <memory>
#include <string_view>
#include <vector>

#include "accuracy_options.hpp"
#include "program_help.hpp"
#include "secular/central_slopes.hpp"
#include "secular/coincidence.hpp"
#include "secular/disturbing_function.hpp"
#include "secular/orbit_sampling.hpp"
#include "secular/sampling_report.hpp"
#include "secular/secular_input.hpp"
#include "text/program.hpp"
#include "thread_runtime.hpp"

namespace {

using namespace secular;

constexpr int samples_per_orbit = 400;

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

int main(int argc, char** argv) {
  const auto command_line = programs::parse_command_line(programs::pullslope_help(), argc, argv);
  if (command_line.exit_status) return *command_line.exit_status;
  if (const auto team = programs::size_thread_runtime("pullslope"); team.exit_status) return *team.exit_status;
  programs::AccuracyOptions accuracy;
  if (const auto status =
          programs::read_accuracy_options(programs::pullslope_help(), command_line.options, accuracy))
    return *status;
  return text_layer::run_program(
      "pullslope", text_layer::Dialect::compact, [&accuracy](text_layer::TextLayer& io) {
        io.open_existing(1, "pullslope.ent");
        const double m0 = read_central_mass(io, 1);
        const BodyElements input = read_body(io, 1);
        PlanetTable planets;
        read_planets(io, 1, max_planets, planets);
        io.close_unit(1);
        const int np = planets.used();

        auto samples = std::make_unique<OrbitSamples>();
        const SecularOrbit nominal = to_radians(input);
        CopyPlanetTable R{};
        PotentialSlopes slopes;
        if (accuracy.central_slopes) {
          sample_planets(planets.orbit.data(), np, first_planet_slot, samples_per_orbit, *samples);
          const CentralSteps steps = central_steps(nominal);
          CentralTables tables;
          evaluate_central(central_copies(nominal, steps), central_copy_name, planets.mass.data(), np,
                           samples_per_orbit, nullptr, "", *samples, tables);
          R = tables.plus;
          slopes = central_slopes(tables, steps, np);
        } else {
          const auto copies = displace_body(nominal);
          for (int c = 0; c < body_copies; ++c)
            sample_or_refuse(copies[c], body_slot + c, samples_per_orbit, *samples, "", body_copy_name(c));
          sample_planets(planets.orbit.data(), np, first_planet_slot, samples_per_orbit, *samples);
          secular_potential(*samples, planets.mass.data(), np, samples_per_orbit, R);
          refuse_non_finite_potential(R, body_copies, np, *samples, body_slot, first_planet_slot,
                                      samples_per_orbit, "");
          slopes = potential_slopes(R, np);
        }
        const SecularRates rates = secular_rates_per_century(slopes, nominal.a, nominal.e, nominal.i, m0);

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
      });
}
