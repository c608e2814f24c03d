"""Readers of the suite's files into numpy arrays with named columns.

One reader per file kind; each takes a path and returns numpy structured
arrays (``run['e']`` is the eccentricity column) or small records holding
them:

    read_track(path)          trkNNNN.dat      -> list of runs (structured arrays)
    read_peaks(path)          eccpeaks.sal, incpeaks.sal -> list of runs
    read_peak_reports(path)   eccpeaks.det, incpeaks.det -> list of ObjectReport
    read_driftcurve(path)     driftcurve.sal   -> list of runs
    read_pullslope(path)      pullslope.sal    -> list of PullslopeRun
    read_levelgrid(path)      levelgrid.sal    -> list of LevelGrid (2-D grids)
    read_history(path)        orbitas.sal      -> History
    read_properfreq(path)     properfreq.sal   -> list of runs
    read_properfreq_terms(path) properfreq.det -> list of runs
    read_file(path)           any of the above, chosen by the file name (READERS)

The programs append, so a file may hold several runs; the readers return them
in file order, and ``[-1]`` is the latest. Fields that did not fit their
columns (asterisks) become NaN with one FieldOverflowWarning per file; the
renderings of non-finite values (``NaN``, ``+Infinity``, ``-Inf``, ...) are
read as such. Anything else the programs do not write raises SuiteFileError,
whose message names the file and the line.

Units: a in AU, angles in degrees, times in the file's own unit (years in
driftcurve.sal, the integrator's unit in orbitas.sal and trkNNNN.dat),
frequencies in cycles per that unit.

Run as a command, it prints what it reads:  python3 -m suite_readers FILE...
(with this package's folder on PYTHONPATH).

The package: columns (the fixed-column and number machinery every reader
shares), tables (the programs' fixed-column tables), history (the free-form
reader of orbitas.sal).
"""
import fnmatch
import os
import sys

try:
    import numpy  # noqa: F401
except ImportError as missing:
    raise ImportError(f"suite_readers needs numpy: numpy is not installed for {sys.executable} "
                      "(Debian: python3-numpy, for /usr/bin/python3)") from missing

from .columns import FieldOverflowWarning, SuiteFileError
from .history import History, ecc_vector, inc_vector, read_history
from .tables import (LevelGrid, ObjectReport, PullslopeRun, read_driftcurve, read_levelgrid,
                     read_peak_reports, read_peaks, read_properfreq, read_properfreq_terms,
                     read_pullslope, read_track)

__all__ = [
    "SuiteFileError", "FieldOverflowWarning", "ObjectReport", "PullslopeRun", "LevelGrid", "History",
    "read_track", "read_peaks", "read_peak_reports", "read_driftcurve", "read_pullslope",
    "read_levelgrid", "read_history", "read_properfreq", "read_properfreq_terms", "read_file", "reader_for", "READERS",
    "ecc_vector", "inc_vector",
]


# ---- which reader for which file ----------------------------------------------

# (file name pattern, reader); the first match wins. Add the readers of new
# programs' files here.
READERS = [
    ("trk[0-9][0-9][0-9][0-9].dat", read_track),
    ("eccpeaks.sal", read_peaks),
    ("incpeaks.sal", read_peaks),
    ("eccpeaks.det", read_peak_reports),
    ("incpeaks.det", read_peak_reports),
    ("driftcurve.sal", read_driftcurve),
    ("pullslope.sal", read_pullslope),
    ("levelgrid.sal", read_levelgrid),
    ("orbitas.sal", read_history),
    ("properfreq.sal", read_properfreq),
    ("properfreq.det", read_properfreq_terms),
]


def reader_for(path):
    """The reader of a file, chosen by its name (READERS), or None."""
    name = os.path.basename(os.fspath(path))
    for pattern, reader in READERS:
        if fnmatch.fnmatchcase(name, pattern):
            return reader
    return None


def read_file(path):
    reader = reader_for(path)
    if reader is None:
        raise SuiteFileError(path, 0, "not a file name of the suite (" +
                             ", ".join(p for p, _ in READERS) + ")")
    return reader(path)
