#include "program_help.hpp"

#include "memory_option.hpp"

// Each text says what the program reads, what it writes and where, the units
// and the exit statuses; the man pages are made from these texts. Lines stay
// within 80 columns.
namespace programs {

namespace {

#define SUITE_PROGRESS_NOTE                                                         \
  "Environment:\n"                                                                  \
  "  SECULAR_NO_PROGRESS  when set, no progress line is drawn. The line is drawn\n" \
  "                       on standard error only when it is a terminal (and\n"      \
  "                       standard output is not that same terminal); files and\n"  \
  "                       pipes receive exactly the output described above.\n"

// The memory budget of the programs that hold a whole history in tables.
#define SUITE_MEMORY_NOTE                                                           \
  "Memory: --memory SIZE keeps the run within SIZE bytes (K, M, G: 64M, 8G;\n"      \
  "default: the physical memory). When the tables would not fit, the objects\n"     \
  "are analysed in batches, their records set aside in a nameless temporary\n"      \
  "file in $TMPDIR (else /tmp); what the program writes is the same.\n"             \
  "\n"

// The accuracy options of driftcurve and pullslope (read in accuracy_options.cpp).
const OptionSpec slopes_option{"--slopes", "MODE", "forward (default, one-sided) or central differences"};
const OptionSpec drift_slopes_option{"--slopes", "MODE",
                                     "forward (default), central, exact (integrators only)"};
const OptionSpec integrator_option{"--integrator", "NAME",
                                   "euler (default); dopri5, bs32, dop853: error-controlled"};
const OptionSpec tol_option{"--tol", "T", "integrators' tolerance (default 1e-10, min 2.2e-15)"};
const OptionSpec planet_modes_option{"--planet-modes", "SOURCE",
                                     "moving planets: FILE (properfreq.det), laplace-lagrange"};
const OptionSpec planet_objects_option{"--planet-objects", "LIST",
                                       "the table's objects for the planets, in order: 5,6,7,8"};
const OptionSpec at_option{"--at", "T", "time (years) of the planets on their modes (default 0)"};
const OptionSpec check_option{"--check", "", "warn on standard error when conserved values drift"};
const OptionSpec check_threshold_option{"--check-threshold", "X",
                                        "relative drift --check warns at (default 1e-3)"};

}  // namespace

const ProgramHelp& trackcopy_help() {
  static const ProgramHelp help{
      "trackcopy",
      "Copy one object's element records out of the orbit history orbitas.sal.",
      "Reads:\n"
      "  standard input   one object number N, 0 to 9999, after four prompt lines\n"
      "  orbitas.sal      the orbit history in the current directory: two header\n"
      "                   lines, then epochs of a record \"t n\" followed by n object\n"
      "                   records \"number a e i node argper M\" (free-form: blanks,\n"
      "                   commas or line ends between numbers, 1.0D-3 accepted, extra\n"
      "                   columns after M skipped). A missing one is created empty.\n"
      "\n"
      "Writes, appended so that reruns add to earlier results:\n"
      "  trkNNNN.dat      NNNN is N in four digits (N = 7: trk0007.dat). One header\n"
      "                   line per run, then one 114-column line per record of object\n"
      "                   N, from the first epoch to the last before an epoch without\n"
      "                   it: t, a, e, i, node, argper, M, N, k, h, q, p, where\n"
      "                   (k, h) = e (cos, sin)(node + argper) and\n"
      "                   (q, p) = i (cos, sin)(node).\n"
      "\n"
      "Units: t in the history's own time unit, a in AU, i, node, argper, M, q and\n"
      "p in degrees; e, k and h dimensionless. A value too wide for its column is\n"
      "written as asterisks.\n"
      "\n"
      "Exit status:\n"
      "  0  normal end\n"
      "  1  an input or file error (a four-line report on standard error: what,\n"
      "     the unit and file, the format in force, what the program was doing),\n"
      "     or no object number from 0 to 9999; lines already written stay\n"
      "  2  an argument the program does not take\n",
      {}};
  return help;
}

const ProgramHelp& eccpeaks_help() {
  static const ProgramHelp help{
      "eccpeaks",
      "Spectral lines of each object's eccentricity vector in the history orbitas.sal.",
      "For every object of the first epoch of orbitas.sal, searches the series\n"
      "h = e sin(node + argper) for spectral lines: a Hann-windowed weighted\n"
      "least-squares fit of a constant and a sinusoid at n frequencies from 0 to the\n"
      "Nyquist frequency (n epochs), each peak of CCE above 0.005 refined by a\n"
      "parabola and kept when its CCE is 0.01 or more.\n"
      "\n"
      "Reads:\n"
      "  orbitas.sal      the orbit history in the current directory (see trackcopy),\n"
      "                   twice: the first epoch names the objects (at most 4100,\n"
      "                   numbered 1 to 5000), and at most 5100 epochs, taken to be\n"
      "                   equally spaced in time. A missing one is created empty.\n"
      "\n"
      "Writes, appended so that reruns add to earlier results:\n"
      "  eccpeaks.sal     a header line per run, then one 62-column line per line\n"
      "                   found: Nobj (object), Nf (1, 2, ... by increasing\n"
      "                   frequency), fx1e6 (frequency x 10^6), CCE (the fraction of\n"
      "                   the series' variance that the fit explains, 0 to 1),\n"
      "                   C1 (the constant term), amplitud (the sinusoid's amplitude)\n"
      "  eccpeaks.det     per object: its number; f.error (a tenth of the grid\n"
      "                   step), f.ancho (the line width 2/T over the series' span\n"
      "                   T), f.nyq (the Nyquist frequency); then each line's\n"
      "                   frequency, CCE, constant term and amplitude in full\n"
      "  standard output  start-up lines; per object its number, its series length\n"
      "                   and its lines as in eccpeaks.det\n"
      "\n"
      "Units: frequencies in cycles per time unit of the history (with t in years,\n"
      "times 1296000 gives arcsec per year); h, C1 and the amplitudes are\n"
      "dimensionless.\n"
      "\n"
      SUITE_MEMORY_NOTE
      "Exit status:\n"
      "  0  normal end\n"
      "  1  the program's own refusal, with a message \"eccpeaks: ...\"\n"
      "  2  an input or file error (a two-line report on standard error: where,\n"
      "     with the unit, the file and the line, then the message), or an\n"
      "     argument the program does not take; lines already written stay\n"
      "\n" SUITE_PROGRESS_NOTE,
      {memory_option}};
  return help;
}

const ProgramHelp& incpeaks_help() {
  static const ProgramHelp help{
      "incpeaks",
      "Spectral lines of each object's inclination vector in the history orbitas.sal.",
      "For every object of the first epoch of orbitas.sal, searches the series\n"
      "p = i sin(node), i in degrees, for spectral lines, exactly as eccpeaks does\n"
      "for h: a Hann-windowed weighted least-squares fit of a constant and a\n"
      "sinusoid at n frequencies from 0 to the Nyquist frequency (n epochs), each\n"
      "peak of CCE above 0.005 refined by a parabola and kept at CCE 0.01 or more.\n"
      "\n"
      "Reads:\n"
      "  orbitas.sal      the orbit history in the current directory, twice (see\n"
      "                   eccpeaks for its limits). A missing one is created empty.\n"
      "\n"
      "Writes, appended so that reruns add to earlier results:\n"
      "  incpeaks.sal     a header line per run, then one 62-column line per line\n"
      "                   found: Nobj, Nf, fx1e6 (frequency x 10^6), CCE, C1 (the\n"
      "                   constant term), amplitud\n"
      "  incpeaks.det     per object: f.error, f.ancho (line width), f.nyq (Nyquist\n"
      "                   frequency), then each line's frequency, CCE, constant term\n"
      "                   and amplitude in full\n"
      "  standard output  start-up lines; per object its number, its series length\n"
      "                   and its lines\n"
      "\n"
      "Units: frequencies in cycles per time unit of the history (with t in years,\n"
      "times 1296000 gives arcsec per year; a regressing node, s < 0, shows at the\n"
      "frequency |s|); p, C1 and the amplitudes in degrees.\n"
      "\n"
      SUITE_MEMORY_NOTE
      "Exit status:\n"
      "  0  normal end\n"
      "  1  the program's own refusal, with a message \"incpeaks: ...\"\n"
      "  2  an input or file error (a two-line report on standard error), or an\n"
      "     argument the program does not take; lines already written stay\n"
      "\n" SUITE_PROGRESS_NOTE,
      {memory_option}};
  return help;
}

const ProgramHelp& driftcurve_help() {
  static const ProgramHelp help{
      "driftcurve",
      "Secular evolution of a small body's e, i, node and perihelion under planets.",
      "Integrates e, i, N and P of one body by Euler steps, with the rates that\n"
      "Lagrange's equations give from the disturbing function of the planets\n"
      "averaged over rings of 400 points on both orbits; a stays fixed.\n"
      "\n"
      "Reads driftcurve.ent in the current directory; lines 1, 3, 5, 7 and the\n"
      "line after the planets are labels and skipped:\n"
      "  line 2           M0, the central mass (solar masses)\n"
      "  line 4           the body: a (AU), e, i, N, P (degrees)\n"
      "  line 6           np, the number of planets, 0 to 15\n"
      "  lines 8..7+np    one planet each: a (AU), e, i, N, P (degrees), mass\n"
      "                   (solar masses)\n"
      "  line 9+np        dt (years; negative integrates backward) and the number\n"
      "                   of steps\n"
      "N is the longitude of the ascending node, P the longitude of perihelion\n"
      "(node + argument of perihelion).\n"
      "\n"
      "Writes driftcurve.sal, appended with no header, one 131-column line per\n"
      "step, the first at t = 0 with the input elements:\n"
      "  t (years), a (AU), e, i, N, P (degrees),\n"
      "  de/dt (per year), di/dt, dN/dt, dP/dt (degrees per year),\n"
      "  R (the averaged disturbing function summed over the planets, AU^2/day^2),\n"
      "  flag (0, or the planet, 1 = first of the input, that came inside its Hill\n"
      "  radius during the step).\n"
      "Nothing is written on standard output.\n"
      "\n"
      "Exit status:\n"
      "  0  normal end\n"
      "  1  an input or file error (a four-line report on standard error; an input\n"
      "     at fault leaves driftcurve.sal untouched), or the program's own refusal\n"
      "     (more than 15 planets, an orbit that cannot be sampled) with a message;\n"
      "     lines already written stay\n"
      "  2  an argument the program does not take, or an option value it cannot\n"
      "     take\n"
      "\n"
      "Planets that move (--planet-modes): each planet's z = e exp(i P) and\n"
      "zeta = i exp(i N) are sums of terms A exp(i (f t + phase)), re-sampled at\n"
      "every step (every stage of an integrator); a and the masses stay those of\n"
      "driftcurve.ent. SOURCE is either\n"
      "  FILE              a term table as properfreq writes it (properfreq.det):\n"
      "                    lines \"object signal term f(\"/yr) f(cycles/yr)\n"
      "                    amplitude phase(deg) ...\", signal z or zeta (amplitude\n"
      "                    in degrees); the last run of the file is read. The\n"
      "                    planets of driftcurve.ent, in input order, take the\n"
      "                    table's objects in their order of first appearance,\n"
      "                    or those of --planet-objects.\n"
      "  laplace-lagrange  the first-order secular modes (Laplace-Lagrange) of\n"
      "                    the planets of driftcurve.ent, from their elements.\n"
      "Time origin: a term's phase is its angle at t = 0, the time of the first\n"
      "line and of the body's input elements; for a properfreq table that is\n"
      "t = 0 of the analysed history's time column.\n"
      "\n" SUITE_PROGRESS_NOTE,
      {drift_slopes_option, integrator_option, tol_option, check_option, check_threshold_option,
       planet_modes_option, planet_objects_option}};
  return help;
}

const ProgramHelp& pullslope_help() {
  static const ProgramHelp help{
      "pullslope",
      "Averaged disturbing function, its slopes and the secular rates, per planet.",
      "Evaluates once, for each planet, the disturbing function on the body averaged\n"
      "over rings of 400 points on both orbits (Rsec), its slopes in e, i, N and P\n"
      "by forward differences, and from their sums the rates of Lagrange's\n"
      "equations.\n"
      "\n"
      "Reads pullslope.ent in the current directory, laid out as driftcurve.ent\n"
      "without its last two lines; lines 1, 3, 5 and 7 are labels and skipped:\n"
      "  line 2           M0, the central mass (solar masses)\n"
      "  line 4           the body: a (AU), e, i, N, P (degrees)\n"
      "  line 6           np, the number of planets, 0 to 15\n"
      "  lines 8..7+np    one planet each: a (AU), e, i, N, P (degrees), mass\n"
      "                   (solar masses)\n"
      "\n"
      "Writes pullslope.sal, appended, a block of nine lines per run:\n"
      "  a title line; then Rsec, dR/de, dR/di, dR/dN, dR/dP, each a 20-column label\n"
      "  and one value per planet in input order (AU^2/day^2, the last three per\n"
      "  radian; more than eight planets continue on a line with a blank label);\n"
      "  \"d(eiNP)/dt total =\" with de/dt per century and di/dt, dN/dt, dP/dt in\n"
      "  degrees per century (36525 days); a line saying so; a blank line.\n"
      "Nothing is written on standard output.\n"
      "\n"
      "Exit status:\n"
      "  0  normal end\n"
      "  1  an input or file error (a four-line report on standard error; an input\n"
      "     at fault leaves pullslope.sal untouched), or the program's own refusal\n"
      "     (more than 15 planets, an orbit that cannot be sampled) with a message\n"
      "  2  an argument the program does not take, or an option value it cannot\n"
      "     take\n"
      "\n"
      "With --planet-modes the planets' e, P, i and N are those of their secular\n"
      "modes at the time --at (see driftcurve --help); a and the masses are the\n"
      "input's.\n",
      {slopes_option, planet_modes_option, planet_objects_option, at_option}};
  return help;
}

const ProgramHelp& levelgrid_help() {
  static const ProgramHelp help{
      "levelgrid",
      "Level map of the averaged disturbing function over (argument of perihelion, e).",
      "Tabulates the disturbing function of the planets on the body, averaged over\n"
      "rings of 200 points on both orbits, over argument of perihelion w = 0 to 180\n"
      "degrees and e = 0.00 to 0.99, with the inclination tied to e by the body's\n"
      "Kozai constant K = sqrt(1 - e^2) cos i; a and the node stay as read. Its\n"
      "level curves over (w, e) are the body's secular trajectories.\n"
      "\n"
      "Reads levelgrid.ent in the current directory (no central mass); lines 1, 3\n"
      "and 5 are labels and skipped:\n"
      "  line 2           the body: a (AU), e, i, N, P (degrees); e and i fix K\n"
      "  line 4           np, the number of planets, 0 to 9\n"
      "  lines 6..5+np    one planet each: a (AU), e, i, N, P (degrees), mass\n"
      "                   (solar masses)\n"
      "N is the longitude of the ascending node, P the longitude of perihelion.\n"
      "\n"
      "Writes levelgrid.sal, appended: for each w, a blank separator line, then one\n"
      "46-column line per e that K allows (sqrt(1 - e^2) >= |K|):\n"
      "  w (degrees), i (degrees), e, K, R = sum over the planets of m <1/D>\n"
      "  (solar masses per AU; times k^2 = 2.9591220828559115e-4 gives AU^2/day^2)\n"
      "and on standard output the line \"  w =  \" with w, one per block.\n"
      "\n"
      "Exit status:\n"
      "  0  normal end\n"
      "  1  an input or file error (a four-line report on standard error; an input\n"
      "     at fault leaves levelgrid.sal untouched), or the program's own refusal\n"
      "     (more than 9 planets, an orbit that cannot be sampled) with a message\n"
      "  2  an argument the program does not take\n"
      "\n" SUITE_PROGRESS_NOTE,
      {}};
  return help;
}

const ProgramHelp& properfreq_help() {
  static const ProgramHelp help{
      "properfreq",
      "Proper elements and frequencies (e_p, g; i_p, s) of each object of orbitas.sal.",
      "For every object of the first epoch of orbitas.sal, analyses the complex\n"
      "signals z = e exp(i varpi) and zeta = i exp(i Omega) (i in degrees) on the\n"
      "object's own epochs: the strongest terms by a Hann-windowed frequency\n"
      "analysis (FFT, then the maximum of the continuous amplitude) with a joint\n"
      "least-squares refit of every frequency, amplitude and phase after each new\n"
      "term; each term named after a planetary frequency, a simple combination of\n"
      "them, or the free term (the strongest one not forced). Uncertainties from\n"
      "the spread of the fit over five running windows of half the span.\n"
      "\n"
      "Reads:\n"
      "  orbitas.sal      the orbit history in the current directory, as eccpeaks\n"
      "                   reads it (records of objects not in the first epoch are\n"
      "                   skipped and counted). A missing one is created empty.\n"
      "  FILE             with --frequencies: the planetary frequencies\n"
      "\n"
      "Writes, appended so that reruns add to earlier results:\n"
      "  properfreq.sal   two '#' header lines per run, then one line per object:\n"
      "                   object, mean a (AU), e_p, i_p (degrees), g and s\n"
      "                   (arcsec/yr), the uncertainties of e_p, i_p, g and s, the\n"
      "                   number of terms in z and in zeta, and a flag (0: clear)\n"
      "  properfreq.det   two '#' header lines per run, then one line per term:\n"
      "                   object, z or zeta, term number, frequency (arcsec/yr and\n"
      "                   cycles/yr), amplitude, phase at t = 0 (degrees), their\n"
      "                   uncertainties and the term's name (free, g5, 2g6-g5, -)\n"
      "\n"
      "Flag bits, for z (zeta's shifted by 4: 16, 32, 64, 128): 1 another term\n"
      "within the free term's uncertainties, 2 the strongest term is forced, 4 the\n"
      "free frequency within a resolution width 1/T of a planetary one, 8 no free\n"
      "term. Times of the history are taken in years unless --years-per-unit.\n"
      "\n"
      "Threads: --threads, else OMP_NUM_THREADS, else all cores; the files are the\n"
      "same whatever the count.\n"
      "\n"
      SUITE_MEMORY_NOTE
      "Exit status:\n"
      "  0  normal end\n"
      "  1  the program's own refusal, with a message \"properfreq: ...\"\n"
      "  2  an input or file error (a two-line report on standard error, as\n"
      "     eccpeaks), or an argument the program does not take\n"
      "\n" SUITE_PROGRESS_NOTE,
      {{"--threads", "N", "objects analysed by N threads at once (default: all)"},
       {"--frequencies", "FILE", "planetary frequencies: lines 'name arcsec/yr [0|1]'"},
       {"--years-per-unit", "Y", "the history's time unit in years (default 1)"},
       {"--tolerance", "X", "naming tolerance in arcsec/yr (default 0.05)"},
       {"--threshold", "R", "stop below R times the first term (default 0.001)"},
       {"--max-terms", "N", "terms per signal at most (default 10)"},
       memory_option}};
  return help;
}

}  // namespace programs
