// pullslope: the averaged disturbing function of each planet on one small
// body, its slopes in e, i, node and perihelion, and the secular rates per
// century; one block of nine lines appended to pullslope.sal.
#include "accuracy_options.hpp"
#include "program_help.hpp"
#include "secular/pullslope_run.hpp"
#include "text/program.hpp"
#include "thread_runtime.hpp"

int main(int argc, char** argv) {
  const auto command_line = programs::parse_command_line(programs::pullslope_help(), argc, argv);
  if (command_line.exit_status) return *command_line.exit_status;
  if (const auto team = programs::size_thread_runtime("pullslope"); team.exit_status) return *team.exit_status;
  programs::AccuracyOptions accuracy;
  if (const auto status =
          programs::read_accuracy_options(programs::pullslope_help(), command_line.options, accuracy))
    return *status;
  return text_layer::run_program("pullslope", text_layer::Dialect::compact, [&accuracy](text_layer::TextLayer& io) {
    secular::run_pullslope(io, accuracy);
  });
}
