// The whole run of properfreq: loading the history, the proper elements of
// every object (in parallel, written in row order), and the two tables.
#pragma once

#include <optional>
#include <string>

#include "proper/proper_elements.hpp"

namespace programs {

struct ProperfreqSettings {
  proper::ProperOptions options;
  std::optional<std::string> fundamentals_file;  // replaces the built-in table
  int threads = 0;                               // 0: OpenMP's default
};

// Runs the program; returns its exit status.
int run_properfreq(const ProperfreqSettings& settings);

}  // namespace programs
