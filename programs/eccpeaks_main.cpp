// eccpeaks: spectral lines of the eccentricity vector's h = e sin(node + argper)
// for every object of orbitas.sal.
#include "line_search_program.hpp"
#include "memory_option.hpp"
#include "processes.hpp"
#include "program_help.hpp"
#include "thread_runtime.hpp"

int main(int argc, char** argv) {
  const programs::Processes processes(argc, argv);
  const auto command_line = programs::parse_command_line(programs::eccpeaks_help(), argc, argv);
  if (command_line.exit_status) return *command_line.exit_status;
  const auto memory = programs::memory_budget(programs::eccpeaks_help(), command_line.options);
  if (!memory) return 2;
  if (const auto team = programs::size_thread_runtime("eccpeaks"); team.exit_status) return *team.exit_status;
  return spectral::run_line_search(
      {"eccpeaks", "eccpeaks.sal", "eccpeaks.det", spectral::eccentricity_h, *memory, processes.link()});
}
