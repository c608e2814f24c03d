// The accuracy options of driftcurve and pullslope, read and checked once:
// --slopes forward|central, --integrator euler|dopri5|bs32, --tol T,
// --check and --check-threshold X. Without them the programs compute what
// the specified method gives, bit for bit.
#pragma once

#include <optional>

#include "command_line.hpp"
#include "secular/embedded_runge_kutta.hpp"

namespace programs {

struct AccuracyOptions {
  bool central_slopes = false;
  const secular::EmbeddedPair* integrator = nullptr;  // null: the Euler steps
  double tol = 1e-10;
  bool check = false;
  double check_threshold = 1e-3;
};

// Reads the options `help` declares; a bad value or combination is refused
// on standard error and its exit status (2) returned.
std::optional<int> read_accuracy_options(const ProgramHelp& help, const ParsedOptions& parsed,
                                         AccuracyOptions& options);

}  // namespace programs
