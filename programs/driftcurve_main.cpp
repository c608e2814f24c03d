// driftcurve: the secular evolution of one small body under planets on fixed
// orbits, by explicit Euler steps of e, i, node and perihelion (or an
// error-controlled integrator) with the rates of the averaged disturbing
// function; one line per step in driftcurve.sal.
#include "accuracy_options.hpp"
#include "program_help.hpp"
#include "secular/driftcurve_run.hpp"
#include "secular_progress.hpp"
#include "text/program.hpp"
#include "thread_runtime.hpp"

int main(int argc, char** argv) {
  const auto command_line = programs::parse_command_line(programs::driftcurve_help(), argc, argv);
  if (command_line.exit_status) return *command_line.exit_status;
  if (const auto team = programs::size_thread_runtime("driftcurve"); team.exit_status) return *team.exit_status;
  programs::AccuracyOptions accuracy;
  if (const auto status =
          programs::read_accuracy_options(programs::driftcurve_help(), command_line.options, accuracy))
    return *status;
  return text_layer::run_program("driftcurve", text_layer::Dialect::compact, [&accuracy](text_layer::TextLayer& io) {
    programs::SecularProgress progress("driftcurve", "steps", programs::Console::silent);
    secular::run_driftcurve(io, accuracy, progress);
  });
}
