#include "command_line.hpp"

#include <cstdio>

#ifndef SUITE_VERSION
#define SUITE_VERSION "0"
#endif

namespace programs {

namespace {

const OptionSpec* find_option(const ProgramHelp& help, std::string_view name) {
  for (const auto& o : help.options)
    if (o.name == name) return &o;
  return nullptr;
}

void put(std::FILE* f, std::string_view s) { std::fwrite(s.data(), 1, s.size(), f); }

}  // namespace

int refuse_option(const ProgramHelp& help, std::string_view message) {
  std::fflush(stdout);
  std::string text = std::string(help.name) + ": " + std::string(message) + "\nTry '" +
                     std::string(help.name) + " --help' for more information.\n";
  put(stderr, text);
  return 2;
}

bool ParsedOptions::has(std::string_view name) const {
  for (const auto& [n, v] : values)
    if (n == name) return true;
  return false;
}

std::optional<std::string> ParsedOptions::value(std::string_view name) const {
  std::optional<std::string> found;
  for (const auto& [n, v] : values)
    if (n == name) found = v;
  return found;
}

CommandLine parse_command_line(const ProgramHelp& help, int argc, const char* const* argv) {
  CommandLine cl;
  for (int k = 1; k < argc; ++k) {
    std::string_view arg = argv[k];
    if (arg == "--help" || arg == "-h") {
      put(stdout, help_text(help));
      std::fflush(stdout);
      cl.exit_status = 0;
      return cl;
    }
    if (arg == "--version") {
      put(stdout, version_text(help.name) + "\n");
      std::fflush(stdout);
      cl.exit_status = 0;
      return cl;
    }
    std::string_view name = arg;
    std::optional<std::string_view> inline_value;
    if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      inline_value = arg.substr(eq + 1);
    }
    const OptionSpec* spec = arg.starts_with("--") ? find_option(help, name) : nullptr;
    if (spec == nullptr) {
      cl.exit_status = refuse_option(
          help, arg.starts_with("-")
                    ? "unknown option '" + std::string(arg) + "'"
                    : "unexpected argument '" + std::string(arg) + "' (the program reads its input files)");
      return cl;
    }
    std::string value;
    if (!spec->value_name.empty()) {
      if (inline_value) {
        value = std::string(*inline_value);
      } else if (k + 1 < argc) {
        value = argv[++k];
      } else {
        cl.exit_status = refuse_option(
            help, "option '" + std::string(name) + "' needs a value (" + std::string(spec->value_name) + ")");
        return cl;
      }
    } else if (inline_value) {
      cl.exit_status = refuse_option(help, "option '" + std::string(name) + "' takes no value");
      return cl;
    }
    cl.options.values.emplace_back(std::string(name), std::move(value));
  }
  return cl;
}

std::string help_text(const ProgramHelp& help) {
  std::string s = "Usage: " + std::string(help.name) + " [OPTION]..." + "\n" + std::string(help.summary) +
                  "\n\n" + std::string(help.description);
  if (!s.ends_with('\n')) s += '\n';
  s += "\nOptions:\n";
  std::vector<OptionSpec> all = help.options;
  all.push_back({"--help", "", "show this help and exit"});
  all.push_back({"--version", "", "show the version and exit"});
  for (const auto& o : all) {
    std::string left = "  " + std::string(o.name);
    if (!o.value_name.empty()) left += " " + std::string(o.value_name);
    if (left.size() < 24)
      left.resize(24, ' ');
    else
      left += "  ";
    s += left + std::string(o.help) + "\n";
  }
  return s;
}

std::string version_text(std::string_view name) {
  return std::string(name) + " (solar secular suite) " SUITE_VERSION;
}

}  // namespace programs
