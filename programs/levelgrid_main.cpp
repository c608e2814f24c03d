// levelgrid: the averaged disturbing function over a grid of argument of
// perihelion (0..180 degrees) and eccentricity (0.00..0.99) at the fixed
// Kozai-type constant sqrt(1 - e^2) cos i of the input body; appended to
// levelgrid.sal with a progress line per argument of perihelion.
#include "program_help.hpp"
#include "secular/levelgrid_run.hpp"
#include "secular_progress.hpp"
#include "text/program.hpp"
#include "thread_runtime.hpp"

int main(int argc, char** argv) {
  const auto command_line = programs::parse_command_line(programs::levelgrid_help(), argc, argv);
  if (command_line.exit_status) return *command_line.exit_status;
  if (const auto team = programs::size_thread_runtime("levelgrid"); team.exit_status) return *team.exit_status;
  return text_layer::run_program("levelgrid", text_layer::Dialect::compact, [](text_layer::TextLayer& io) {
    programs::SecularProgress progress("levelgrid", "blocks of w", programs::Console::lines);
    secular::run_levelgrid(io, progress);
  });
}
