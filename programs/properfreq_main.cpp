// properfreq: proper elements and proper frequencies (e_p, g; i_p, s) of every
// object of orbitas.sal from the complex signals z and zeta.
#include <charconv>
#include <string>

#include "memory_option.hpp"
#include "processes.hpp"
#include "program_help.hpp"
#include "progress.hpp"
#include "proper/properfreq_run.hpp"
#include "text/program.hpp"
#include "thread_runtime.hpp"

namespace {

// A number option's value, or a refusal with status 2 as for any bad argument.
template <typename T>
bool take(const programs::ParsedOptions& o, std::string_view option, T& out, T low, T high) {
  const auto v = o.value(option);
  if (!v) return true;
  T x{};
  const auto r = std::from_chars(v->data(), v->data() + v->size(), x);
  if (r.ec != std::errc() || r.ptr != v->data() + v->size() || !(x >= low && x <= high)) {
    programs::refuse_option(programs::properfreq_help(), "bad value '" + *v + "' for " + std::string(option));
    return false;
  }
  out = x;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const programs::Processes processes(argc, argv);
  const auto command_line = programs::parse_command_line(programs::properfreq_help(), argc, argv);
  if (command_line.exit_status) return *command_line.exit_status;
  const programs::ParsedOptions& o = command_line.options;
  proper::ProperfreqSettings s;
  if (!take(o, "--threads", s.threads, 1, 4096) ||
      !take(o, "--years-per-unit", s.options.years_per_unit, 1e-300, 1e300) ||
      !take(o, "--tolerance", s.options.tolerance, 0.0, 1e300) ||
      !take(o, "--threshold", s.options.analysis.relative_threshold, 0.0, 1.0) ||
      !take(o, "--max-terms", s.options.analysis.max_terms, 1, 100))
    return 2;
  s.fundamentals_file = o.value("--frequencies");
  const auto memory = programs::memory_budget(programs::properfreq_help(), o);
  if (!memory) return 2;
  s.memory = *memory;
  s.link = processes.link();
  const auto team = programs::size_thread_runtime("properfreq", s.threads);
  if (team.exit_status) return *team.exit_status;
  s.threads = team.threads;
  return text_layer::run_program(
      proper::properfreq_name, text_layer::Dialect::wide, [&](text_layer::TextLayer& io) {
        programs::Progress progress(proper::properfreq_name, "reading orbitas.sal",
                                    programs::Console::silent);
        proper::run_properfreq(io, s,
                               {[&](long total) { progress.count("objects", total); },
                                [&](long done) { progress.advance(done); }});
      });
}
