// What each program says of itself under --help, and the options it takes.
#pragma once

#include "command_line.hpp"

namespace programs {

const ProgramHelp& trackcopy_help();
const ProgramHelp& eccpeaks_help();
const ProgramHelp& incpeaks_help();
const ProgramHelp& driftcurve_help();
const ProgramHelp& pullslope_help();
const ProgramHelp& levelgrid_help();
const ProgramHelp& properfreq_help();

}  // namespace programs
