// The accuracy options of driftcurve and pullslope, read and checked once:
// --slopes forward|central, --integrator euler|dopri5|bs32, --tol T,
// --check and --check-threshold X. Without them the programs compute what
// the specified method gives, bit for bit.
#pragma once

#include <optional>

#include "command_line.hpp"
#include "secular/accuracy_options.hpp"

namespace programs {

using secular::AccuracyOptions;

// Reads the options `help` declares; a bad value or combination is refused
// on standard error and its exit status (2) returned.
std::optional<int> read_accuracy_options(const ProgramHelp& help, const ParsedOptions& parsed,
                                         AccuracyOptions& options);

}  // namespace programs
