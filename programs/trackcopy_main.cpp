// trackcopy: asks for one object number and copies that object's element
// records of the orbit history, with its eccentricity vector (k, h) and
// inclination vector (q, p), into "trk" + four digits + ".dat".
#include "extract/track_copy.hpp"
#include "program_help.hpp"
#include "text/program.hpp"
#include "thread_runtime.hpp"

int main(int argc, char** argv) {
  const auto command_line = programs::parse_command_line(programs::trackcopy_help(), argc, argv);
  if (command_line.exit_status) return *command_line.exit_status;
  if (const auto team = programs::size_thread_runtime("trackcopy"); team.exit_status) return *team.exit_status;
  return text_layer::run_program("trackcopy", text_layer::Dialect::compact, extract::copy_track);
}
