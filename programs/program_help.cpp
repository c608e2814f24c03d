#include "program_help.hpp"

namespace programs {

const ProgramHelp& trackcopy_help() {
  static const ProgramHelp help{
      "trackcopy",
      "Copy one object's element records out of the orbit history orbitas.sal.",
      "Asks on standard input for one object number (0 to 9999), reads orbitas.sal in the\n"
      "current directory and appends that object's records, with its eccentricity vector\n"
      "(k, h) and inclination vector (q, p), to trkNNNN.dat (NNNN: the number in four digits).\n"
      "\n"
      "Exit status: 0 after a normal run, 1 after an error report on standard error.\n",
      {}};
  return help;
}

const ProgramHelp& eccpeaks_help() {
  static const ProgramHelp help{
      "eccpeaks",
      "Spectral lines of every object's eccentricity vector in the orbit history orbitas.sal.",
      "Reads orbitas.sal in the current directory and, for every object of its first epoch,\n"
      "searches the series h = e sin(node + argper) for spectral lines; appends the lines to\n"
      "eccpeaks.sal and the per-object reports to eccpeaks.det, and writes its progress on\n"
      "standard output. Frequencies in cycles per time unit of the history.\n"
      "\n"
      "Exit status: 0 after a normal run, 2 after an error report on standard error.\n",
      {}};
  return help;
}

const ProgramHelp& incpeaks_help() {
  static const ProgramHelp help{
      "incpeaks",
      "Spectral lines of every object's inclination vector in the orbit history orbitas.sal.",
      "Reads orbitas.sal in the current directory and, for every object of its first epoch,\n"
      "searches the series p = i sin(node) (i in degrees) for spectral lines; appends the\n"
      "lines to incpeaks.sal and the per-object reports to incpeaks.det, and writes its\n"
      "progress on standard output. Frequencies in cycles per time unit of the history.\n"
      "\n"
      "Exit status: 0 after a normal run, 2 after an error report on standard error.\n",
      {}};
  return help;
}

const ProgramHelp& driftcurve_help() {
  static const ProgramHelp help{
      "driftcurve",
      "Secular evolution of a small body's e, i, node and perihelion under fixed planets.",
      "Reads driftcurve.ent in the current directory (central mass, the body, the planets,\n"
      "the time step in years and the number of steps) and appends one line per step to\n"
      "driftcurve.sal: time (years), a (AU), e, i, node and perihelion (degrees), the\n"
      "averaged disturbing function, the four rates and the close-approach flag.\n"
      "\n"
      "Exit status: 0 after a normal run, 1 after an error report on standard error.\n",
      {}};
  return help;
}

const ProgramHelp& pullslope_help() {
  static const ProgramHelp help{
      "pullslope",
      "Averaged disturbing function, its slopes and the secular rates, planet by planet.",
      "Reads pullslope.ent in the current directory (central mass, the body, the planets)\n"
      "and appends a block of nine lines to pullslope.sal: the averaged disturbing function\n"
      "of each planet, its slopes in e, i, node and perihelion, and the resulting rates.\n"
      "\n"
      "Exit status: 0 after a normal run, 1 after an error report on standard error.\n",
      {}};
  return help;
}

const ProgramHelp& levelgrid_help() {
  static const ProgramHelp help{
      "levelgrid",
      "Map of the averaged disturbing function over argument of perihelion and eccentricity.",
      "Reads levelgrid.ent in the current directory (central mass, the body, the planets)\n"
      "and, at the body's Kozai constant sqrt(1 - e^2) cos i, appends to levelgrid.sal one\n"
      "block of lines per argument of perihelion (degrees) over the eccentricities the\n"
      "constant allows, writing each block's argument on standard output.\n"
      "\n"
      "Exit status: 0 after a normal run, 1 after an error report on standard error.\n",
      {}};
  return help;
}

}  // namespace programs
