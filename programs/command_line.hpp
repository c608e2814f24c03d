// The programs' command line. Run without arguments, every program does what
// it always did; around that, --help and --version, and the options a
// program declares (for example driftcurve's --integrator NAME).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace programs {

struct OptionSpec {
  std::string_view name;        // with its dashes: "--slopes"
  std::string_view value_name;  // empty for a flag, else shown in the help: "MODE"
  std::string_view help;        // one line
};

struct ProgramHelp {
  std::string_view name;         // "driftcurve"
  std::string_view summary;      // one line: what the program is for
  std::string_view description;  // reads, writes and where, units, exit statuses
  std::vector<OptionSpec> options;
};

struct ParsedOptions {
  std::vector<std::pair<std::string, std::string>> values;  // name, value ("" for a flag)
  bool has(std::string_view name) const;
  std::optional<std::string> value(std::string_view name) const;
};

struct CommandLine {
  ParsedOptions options;
  // Set when the run ends here: 0 after --help or --version (written on
  // standard output), 2 after an argument the program does not take (a
  // message on standard error).
  std::optional<int> exit_status;
};

// Reads argv[1..argc). An option that takes a value reads it from the next
// argument or after "=" ("--tol 1e-10", "--tol=1e-10"); a later repeat of an
// option replaces the earlier value.
CommandLine parse_command_line(const ProgramHelp& help, int argc, const char* const* argv);

// Refuses an option value the program cannot take: "<name>: <message>" and
// the pointer to --help on standard error; returns the exit status 2.
int refuse_option(const ProgramHelp& help, std::string_view message);

// The --help text (also what the man pages are made from).
std::string help_text(const ProgramHelp& help);

// "<name> (solar secular suite) <version>".
std::string version_text(std::string_view name);

}  // namespace programs
