// incpeaks: spectral lines of the inclination vector's p = i sin(node) for
// every object of orbitas.sal.
#include "line_search_program.hpp"
#include "memory_option.hpp"
#include "processes.hpp"
#include "program_help.hpp"
#include "thread_runtime.hpp"

int main(int argc, char** argv) {
  const programs::Processes processes(argc, argv);
  const auto command_line = programs::parse_command_line(programs::incpeaks_help(), argc, argv);
  if (command_line.exit_status) return *command_line.exit_status;
  const auto memory = programs::memory_budget(programs::incpeaks_help(), command_line.options);
  if (!memory) return 2;
  if (const auto team = programs::size_thread_runtime("incpeaks"); team.exit_status) return *team.exit_status;
  return spectral::run_line_search(
      {"incpeaks", "incpeaks.sal", "incpeaks.det", spectral::inclination_p, *memory, processes.link()});
}
