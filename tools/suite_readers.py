#!/usr/bin/env python3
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

Run as a command, it prints what it reads:  suite_readers.py FILE...
"""
import fnmatch
import math
import os
import re
import sys
import warnings

try:
    import numpy as np
except ImportError as missing:
    _message = f"numpy is not installed for {sys.executable} (Debian: python3-numpy, for /usr/bin/python3)"
    if __name__ == "__main__":
        sys.exit(f"suite_readers: {_message}")
    raise ImportError(f"suite_readers needs numpy: {_message}") from missing

__all__ = [
    "SuiteFileError", "FieldOverflowWarning", "ObjectReport", "PullslopeRun", "LevelGrid", "History",
    "read_track", "read_peaks", "read_peak_reports", "read_driftcurve", "read_pullslope",
    "read_levelgrid", "read_history", "read_properfreq", "read_properfreq_terms", "read_file", "reader_for", "READERS",
    "ecc_vector", "inc_vector",
]


class SuiteFileError(ValueError):
    """A line that none of the suite's programs would write."""

    def __init__(self, path, line, message):
        self.path, self.line, self.message = path, line, message
        where = f"{path}, line {line}" if line else str(path)
        super().__init__(f"{where}: {message}")


class FieldOverflowWarning(UserWarning):
    """A value too wide for its column, written as asterisks: read as NaN."""


# ---- shared pieces -----------------------------------------------------------

_NONFINITE = {"nan": math.nan, "+nan": math.nan, "-nan": math.nan,
              "inf": math.inf, "+inf": math.inf, "-inf": -math.inf,
              "infinity": math.inf, "+infinity": math.inf, "-infinity": -math.inf}
_PLAIN_REAL = re.compile(r"[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?")
# The Fortran-style forms: D exponent, or a signed exponent without a letter
# ("0.100000-119", "1.5-3").
_OTHER_REAL = re.compile(r"([+-]?(?:\d+\.?\d*|\.\d+))(?:[dDeE]([+-]?\d+)|([+-]\d+))")
_INTEGER = re.compile(r"[+-]?\d+")


def _real(text):
    """The value of a number field or free-form item, or None if it is not one."""
    t = text.strip()
    if _PLAIN_REAL.fullmatch(t):
        return float(t)
    m = _OTHER_REAL.fullmatch(t)
    if m:
        return float(f"{m.group(1)}e{m.group(2) or m.group(3)}")
    return _NONFINITE.get(t.lower())


class _Lines:
    """The lines of one file (bytes as Latin-1, CR LF or LF), with the overflow tally."""

    def __init__(self, path):
        self.path = os.fspath(path)
        with open(self.path, "rb") as f:
            data = f.read().decode("latin-1")
        self.lines = data.split("\n")
        if self.lines and self.lines[-1] == "":
            self.lines.pop()
        self.lines = [s[:-1] if s.endswith("\r") else s for s in self.lines]
        self.overflows = 0
        self.first_overflow = None

    def error(self, number, message):
        return SuiteFileError(self.path, number, message)

    def field(self, number, text, name):
        """One fixed-column real: asterisks are a value that did not fit."""
        if text and set(text.strip()) == {"*"}:
            self.overflows += 1
            if self.first_overflow is None:
                self.first_overflow = (number, name)
            return math.nan
        value = _real(text)
        if value is None:
            raise self.error(number, f"column '{name}' holds {text.strip()!r}, not a number")
        return value

    def integer_field(self, number, text, name):
        if text and set(text.strip()) == {"*"}:
            self.overflows += 1
            if self.first_overflow is None:
                self.first_overflow = (number, name)
            return -1
        t = text.strip()
        if not _INTEGER.fullmatch(t):
            raise self.error(number, f"column '{name}' holds {t!r}, not an integer")
        return int(t)

    def warn_overflows(self):
        if self.overflows:
            number, name = self.first_overflow
            warnings.warn(f"{self.path}: {self.overflows} field(s) did not fit their columns (asterisks) "
                          f"and were read as NaN (-1 for a count), the first at line {number}, column '{name}'",
                          FieldOverflowWarning, stacklevel=3)


class _Layout:
    """A fixed-column record: (name, width, kind) with kind 'f' (real) or 'i' (integer)."""

    def __init__(self, fields, derived=()):
        self.fields = fields
        self.width = sum(w for _, w, _ in fields)
        self.dtype = np.dtype([(n, np.int64 if k == "i" else np.float64) for n, _, k in fields] +
                              [(n, np.float64) for n, _ in derived])
        self.derived = derived

    def parse(self, lines, number, text):
        # Every field is right-aligned, so a record's last column is never blank.
        used = len(text.rstrip())
        if used != self.width:
            raise lines.error(number, f"expected a record of {self.width} columns, found {used}: "
                                      f"{text.strip()[:40]!r}")
        text = text.ljust(self.width)
        row, at = [], 0
        for name, w, kind in self.fields:
            piece = text[at:at + w]
            at += w
            row.append(lines.integer_field(number, piece, name) if kind == "i" else
                       lines.field(number, piece, name))
        return row

    def array(self, rows):
        if self.derived:
            rows = [tuple(r) + tuple(f(r) for _, f in self.derived) for r in rows]
        else:
            rows = [tuple(r) for r in rows]
        return np.array(rows, dtype=self.dtype)


def _is_blank(text):
    return text.strip() == ""


def _header_runs(path, header, parse, orphan, skip=lambda text: False):
    """The runs of a file where each run starts at one header line: the rows
    parse() makes of the lines after it (lines skip() accepts are passed
    over); a record before the first header is an error saying orphan."""
    lines = _Lines(path)
    runs, rows = [], None
    for number, text in enumerate(lines.lines, 1):
        if header(text):
            if rows is not None:
                runs.append(rows)
            rows = []
        elif skip(text):
            continue
        elif rows is None:
            raise lines.error(number, orphan)
        else:
            rows.append(parse(lines, number, text))
    if rows is not None:
        runs.append(rows)
    lines.warn_overflows()
    return runs


# ---- trkNNNN.dat (trackcopy) --------------------------------------------------

_TRACK = _Layout([("t", 14, "f"), ("a", 12, "f"), ("e", 9, "f"), ("i", 7, "f"), ("node", 7, "f"),
                  ("argper", 7, "f"), ("M", 7, "f"), ("object", 5, "i"), ("k", 11, "f"), ("h", 11, "f"),
                  ("q", 12, "f"), ("p", 12, "f")])


def read_track(path):
    """trkNNNN.dat: one run per header line; columns t, a (AU), e, i, node,
    argper, M (degrees), object, k, h, q, p (q, p in degrees)."""
    def header(text):
        s = text.strip()
        return s.startswith("t ") and "argper" in s

    return [_TRACK.array(rows) for rows in
            _header_runs(path, header, _TRACK.parse, "a record before the header line",
                         skip=lambda text: text == "")]


# ---- eccpeaks.sal, incpeaks.sal -----------------------------------------------

_PEAKS = _Layout([("object", 6, "i"), ("line", 6, "i"), ("fx1e6", 14, "f"), ("cce", 8, "f"),
                  ("c1", 14, "f"), ("amplitude", 14, "f")],
                 derived=[("frequency", lambda r: r[2] * 1e-6)])


def read_peaks(path):
    """eccpeaks.sal or incpeaks.sal: one run per header record; columns object,
    line (1, 2, ... within the object), fx1e6 (frequency x 10^6), cce, c1 (the
    constant term), amplitude, and frequency (cycles per time unit)."""
    return [_PEAKS.array(rows) for rows in
            _header_runs(path, lambda text: text.split()[:2] == ["Nobj", "Nf"], _PEAKS.parse,
                         "a line record before the header record")]


# ---- eccpeaks.det, incpeaks.det -----------------------------------------------

class ObjectReport:
    """One object's report block: object, frequency_error, line_width, nyquist
    (cycles per time unit) and lines (columns frequency, cce, constant,
    amplitude)."""

    __slots__ = ("object", "frequency_error", "line_width", "nyquist", "lines", "line_number")

    def __repr__(self):
        return (f"ObjectReport(object={self.object}, lines={len(self.lines)}, "
                f"line_width={self.line_width!r}, nyquist={self.nyquist!r})")


_REPORT_LINE = np.dtype([("frequency", np.float64), ("cce", np.float64), ("constant", np.float64),
                         ("amplitude", np.float64)])
_WIDTHS = re.compile(r"\s*f\.error=\s*(\S+)\s+f\.ancho=\s*(\S+)\s+f\.nyq=\s*(\S+)\s*")


def read_peak_reports(path):
    """eccpeaks.det or incpeaks.det: the report blocks in file order (a rerun's
    blocks follow the earlier ones)."""
    lines = _Lines(path)
    reports, current, rows = [], None, []

    def close():
        if current is not None:
            current.lines = np.array(rows, dtype=_REPORT_LINE)
            reports.append(current)

    expect = "start"
    for number, text in enumerate(lines.lines, 1):
        s = text.strip()
        if expect == "start" or (s == "" and text != ""):
            if not (s == "" and text != ""):
                raise lines.error(number, "expected the blank line that starts a report block")
            close()
            current, rows, expect = ObjectReport(), [], "object"
            current.line_number = number
        elif expect == "object":
            parts = s.split("=")
            if len(parts) != 2 or parts[0].strip() != "OBJETO" or not _INTEGER.fullmatch(parts[1].strip()):
                raise lines.error(number, f"expected 'OBJETO = number', found {s[:40]!r}")
            current.object, expect = int(parts[1]), "widths"
        elif expect == "widths":
            m = _WIDTHS.fullmatch(text)
            values = [_real(g) for g in m.groups()] if m else [None]
            if None in values:
                raise lines.error(number, f"expected 'f.error= ... f.ancho= ... f.nyq= ...', found {s[:40]!r}")
            current.frequency_error, current.line_width, current.nyquist = values
            expect = "header"
        elif expect == "header":
            if not s.startswith("linea"):
                raise lines.error(number, f"expected the header 'linea CCE vmedio amplitud', found {s[:40]!r}")
            expect = "lines"
        else:
            values = [_real(x) for x in s.split()]
            if len(values) != 4 or None in values:
                raise lines.error(number, f"expected four numbers (frequency, CCE, vmedio, amplitude), "
                                          f"found {s[:60]!r}")
            rows.append(tuple(values))
    if expect not in ("start", "lines"):
        raise lines.error(len(lines.lines), "the file ends inside a report block")
    close()
    return reports


# ---- driftcurve.sal -----------------------------------------------------------

_DRIFT = _Layout([("t", 8, "f"), ("a", 9, "f"), ("e", 9, "f"), ("i", 9, "f"), ("node", 9, "f"),
                  ("peri", 9, "f"), ("de_dt", 15, "f"), ("di_dt", 15, "f"), ("dnode_dt", 15, "f"),
                  ("dperi_dt", 15, "f"), ("R", 15, "f"), ("flag", 3, "i")])


def read_driftcurve(path):
    """driftcurve.sal: columns t (years), a (AU), e, i, node, peri (longitude
    of perihelion; degrees), de_dt (per year), di_dt, dnode_dt, dperi_dt
    (degrees per year), R (AU^2/day^2) and flag (0, or the planet that came
    inside its Hill radius). The file has no headers; every run's first line
    has t = 0, so a run starts at every line with t = 0."""
    lines = _Lines(path)
    runs, rows = [], []
    for number, text in enumerate(lines.lines, 1):
        row = _DRIFT.parse(lines, number, text)
        if rows and row[0] == 0.0:
            runs.append(_DRIFT.array(rows))
            rows = []
        rows.append(row)
    if rows:
        runs.append(_DRIFT.array(rows))
    lines.warn_overflows()
    return runs


# ---- pullslope.sal ------------------------------------------------------------

class PullslopeRun:
    """One block of pullslope.sal: planets (columns planet 1.., R, dR_de,
    dR_di, dR_dN, dR_dP in AU^2/day^2, the last three per radian) and rates
    (columns de_dt per century, di_dt, dN_dt, dP_dt in degrees per century)."""

    __slots__ = ("planets", "rates", "line_number")

    def __repr__(self):
        return f"PullslopeRun(planets={len(self.planets)}, rates={self.rates})"


_PULL_LABELS = {"Rsec": "R", "dR/de": "dR_de", "dR/di": "dR_di", "dR/dN": "dR_dN", "dR/dP": "dR_dP",
                "d(eiNP)/dt total =": "rates"}
_PULL_TITLE = "Rsec y derivadas parciales generadas por cada planeta"
_PULL_UNITS = "(derivadas de angulos en grados por siglo)"


def read_pullslope(path):
    """pullslope.sal: one PullslopeRun per block of the file."""
    lines = _Lines(path)
    blocks, values, last, start = [], None, None, 0

    def close(number):
        if values is None:
            return
        missing = [k for k in _PULL_LABELS.values() if k not in values]
        if missing:
            raise lines.error(number, f"the block from line {start} lacks its line '{missing[0]}'")
        counts = {len(values[k]) for k in _PULL_LABELS.values() if k != "rates"}
        if len(counts) != 1:
            raise lines.error(number, f"the block from line {start} has table lines of different lengths")
        if len(values["rates"]) != 4:
            raise lines.error(number, f"the block from line {start} has {len(values['rates'])} rates, not 4")
        run = PullslopeRun()
        n = counts.pop()
        run.planets = np.zeros(n, dtype=[("planet", np.int64)] +
                               [(k, np.float64) for k in _PULL_LABELS.values() if k != "rates"])
        run.planets["planet"] = np.arange(1, n + 1)
        for k, v in values.items():
            if k != "rates":
                run.planets[k] = v
        run.rates = np.array(tuple(values["rates"]), dtype=[(k, np.float64) for k in
                                                          ("de_dt", "di_dt", "dN_dt", "dP_dt")])
        run.line_number = start
        blocks.append(run)

    for number, text in enumerate(lines.lines, 1):
        s = text.strip()
        if s == _PULL_TITLE:
            close(number)
            values, last, start = {}, None, number
            continue
        if values is None:
            raise lines.error(number, f"expected the block title '{_PULL_TITLE}', found {s[:40]!r}")
        if s == _PULL_UNITS or s == "":
            last = None
            continue
        label = text[:20].strip()
        if label and label not in _PULL_LABELS:
            raise lines.error(number, f"unknown line label {label!r}")
        if not label and last is None:
            raise lines.error(number, "a continuation line that follows no table line")
        key = _PULL_LABELS[label] if label else last
        rest = text[20:].rstrip()
        if len(rest) % 15:
            raise lines.error(number, f"values after the label are not in 15-column fields: {rest.strip()[:40]!r}")
        row = [lines.field(number, rest[j:j + 15], key) for j in range(0, len(rest), 15)]
        if label:
            if key in values:
                raise lines.error(number, f"a second line '{label}' in the block from line {start}")
            values[key] = row
        else:
            values[key].extend(row)
        last = key
    close(len(lines.lines))
    lines.warn_overflows()
    return blocks


# ---- levelgrid.sal ------------------------------------------------------------

class LevelGrid:
    """One run of levelgrid.sal as a grid: omega (degrees, one per block), e
    (the eccentricities met in the run), i[omega, e] (degrees) and R[omega, e]
    (sum of m <1/Delta>, solar masses per AU; multiply by k^2 for AU^2/day^2),
    NaN where a block has no line for that e; K, the Kozai constant."""

    __slots__ = ("omega", "e", "i", "R", "K", "line_number")

    def __repr__(self):
        return f"LevelGrid(K={self.K!r}, omega={len(self.omega)} values, e={len(self.e)} values)"


_LEVEL = _Layout([("omega", 5, "f"), ("i", 8, "f"), ("e", 8, "f"), ("K", 8, "f"), ("R", 17, "f")])


def read_levelgrid(path):
    """levelgrid.sal: one LevelGrid per run; a run ends where the argument of
    perihelion goes back (each run sweeps 0 to 180 degrees)."""
    lines = _Lines(path)
    runs, blocks, block = [], [], None   # block: list of rows after a separator

    def grid(blocks):
        es = sorted({round(r[2], 3) for b in blocks for r in b[1]})
        column = {e: j for j, e in enumerate(es)}
        g = LevelGrid()
        g.omega = np.array([b[1][0][0] for b in blocks])
        g.e = np.array(es)
        g.i = np.full((len(blocks), len(es)), np.nan)
        g.R = np.full((len(blocks), len(es)), np.nan)
        for k, (_, rows) in enumerate(blocks):
            for r in rows:
                j = column[round(r[2], 3)]
                g.i[k, j], g.R[k, j] = r[1], r[4]
        g.K = blocks[0][1][0][3]
        g.line_number = blocks[0][0]
        return g

    def close_block():
        if block is None:
            return
        if not block[1]:
            raise lines.error(block[0], "a separator line with no grid lines after it")
        if blocks and block[1][0][0] <= blocks[-1][1][0][0]:
            runs.append(grid(blocks))
            blocks.clear()
        blocks.append(block)

    for number, text in enumerate(lines.lines, 1):
        if _is_blank(text):
            close_block()
            block = (number, [])
            continue
        if block is None:
            raise lines.error(number, "a grid line before the first separator line")
        row = _LEVEL.parse(lines, number, text)
        if block[1] and row[0] != block[1][0][0]:
            raise lines.error(number, f"omega {row[0]} inside the block of omega {block[1][0][0]}")
        block[1].append(row)
    close_block()
    if blocks:
        runs.append(grid(blocks))
    lines.warn_overflows()
    return runs


# ---- orbitas.sal (free-form) --------------------------------------------------

class History:
    """orbitas.sal: epochs (columns t, count) and records (columns epoch (0..),
    t, object, a, e, i, node, argper, M), in file order."""

    __slots__ = ("epochs", "records")

    def object(self, number):
        """The records of one object, in file order."""
        return self.records[self.records["object"] == number]

    def objects(self):
        """The object numbers of the first epoch, in their order."""
        first = self.records[self.records["epoch"] == 0]
        return list(first["object"])

    def __repr__(self):
        return f"History(epochs={len(self.epochs)}, records={len(self.records)})"


_FREE_SPECIAL = re.compile(r"[,/*;_]")
_SEPARATORS = " \t\r;"


class _FreeForm:
    """Free-form records: values separated by blanks, commas or line ends, a
    record over as many lines as it needs, the rest of its last line skipped;
    "r*v" repeats, a lone comma or "r*" leaves a value as it was, "/" ends the
    record; D exponents and "1.5-3" are read as the programs read them."""

    def __init__(self, lines, start):
        self.lines = lines
        self.next_line = start     # index into lines.lines of the next line to split
        self.items, self.at = [], 0
        self.item_line = 0

    def _split(self, text, number):
        if not _FREE_SPECIAL.search(text):
            return text.split()
        items, k, n = [], 0, len(text)
        after_value = False
        while k < n:
            c = text[k]
            if c in _SEPARATORS:
                k += 1
                continue
            if c == ",":
                if not after_value:
                    items.append(None)
                after_value = False
                k += 1
                continue
            if c == "/":
                items.append("/")
                break
            j = k
            while j < n and text[j] not in _SEPARATORS and text[j] not in ",/":
                j += 1
            chunk = text[k:j]
            star = chunk.find("*")
            if star >= 0:
                count = chunk[:star]
                if not count.isdigit() or int(count) == 0:
                    raise self.lines.error(number, f"bad repeat count in {chunk!r}")
                value = chunk[star + 1:]
                items.extend([value if value else None] * int(count))
            else:
                items.append(chunk)
            after_value = True
            k = j
        return items

    def read(self, count):
        """The next record's `count` items (text, or None for a value left as
        it was); None at the end of the file before any item."""
        out = []
        while len(out) < count:
            if self.at >= len(self.items):
                if self.next_line >= len(self.lines.lines):
                    return (out or None), True
                self.item_line = self.next_line + 1
                self.items = self._split(self.lines.lines[self.next_line], self.item_line)
                self.next_line += 1
                self.at = 0
                continue
            item = self.items[self.at]
            self.at += 1
            if item == "/":
                out.extend([None] * (count - len(out)))
                break
            out.append(item)
        self.items, self.at = [], 0   # the rest of the line is skipped
        return out, False


def _free_value(lines, number, item, previous, integer, what):
    if item is None:
        return previous
    if integer:
        if not _INTEGER.fullmatch(item):
            raise lines.error(number, f"{what}: {item!r} is not an integer")
        return int(item)
    try:
        return float(item)   # the common case: a plain decimal
    except ValueError:
        pass
    value = _real(item)
    if value is None:
        raise lines.error(number, f"{what}: {item!r} is not a number")
    return value


_RECORD = np.dtype([("epoch", np.int64), ("t", np.float64), ("object", np.int64), ("a", np.float64),
                    ("e", np.float64), ("i", np.float64), ("node", np.float64), ("argper", np.float64),
                    ("M", np.float64)])
_OBJECT_FIELDS = ("object", "a", "e", "i", "node", "argper", "M")


# A block whose object records are one per line, plain decimals separated by
# blanks, is read at once; anything else goes through _FreeForm.
_NOT_PLAIN = re.compile(r"[,/*;_dD]|[\d.][+-]|\n\s*\n")


def _plain_block(lines, start, n):
    block = lines.lines[start:start + n]
    if len(block) < n:
        return None
    text = "\n".join(block)
    if _NOT_PLAIN.search(text) or not block[0].strip() or not block[-1].strip():
        return None
    fields = [line.split()[:7] for line in block]
    if any(len(f) < 7 for f in fields):
        return None
    try:
        values = np.array(fields, dtype=np.float64)
    except ValueError:
        return None
    numbers = values[:, 0]
    if not np.all(np.isfinite(numbers) & (numbers == np.floor(numbers))):
        return None
    return values


def read_history(path):
    """orbitas.sal: two header lines, then epochs of 't n' followed by n object
    records 'number a e i node argper M' (extra columns after M skipped)."""
    lines = _Lines(path)
    if len(lines.lines) < 2:
        raise lines.error(len(lines.lines) + 1, "the file ends inside its two header lines")
    free = _FreeForm(lines, 2)
    epochs, chunks = [], []          # chunks: (epoch, t, array of rows number a e i node argper M)
    t, n = math.nan, 0
    obj = [0, math.nan, math.nan, math.nan, math.nan, math.nan, math.nan]
    while True:
        items, end = free.read(2)
        if end:
            break
        number = free.item_line
        t = _free_value(lines, number, items[0], t, False, "epoch time")
        n = _free_value(lines, number, items[1], n, True, "object count")
        epoch = len(epochs)
        epochs.append((t, n))
        if n <= 0:
            continue
        plain = _plain_block(lines, free.next_line, n)
        if plain is not None:
            free.next_line += n
            chunks.append((epoch, t, plain))
            obj = [int(plain[-1, 0]), *plain[-1, 1:].tolist()]
            continue
        rows = []
        for _ in range(n):
            items, end = free.read(7)
            if end:
                raise lines.error(len(lines.lines), f"the file ends inside the block of epoch t = {t} "
                                                    f"({n} object records announced)")
            number = free.item_line
            for j, item in enumerate(items):
                obj[j] = _free_value(lines, number, item, obj[j], j == 0, _OBJECT_FIELDS[j])
            rows.append(list(obj))
        chunks.append((epoch, t, np.array(rows, dtype=np.float64)))
    h = History()
    h.epochs = np.array(epochs, dtype=[("t", np.float64), ("count", np.int64)])
    total = sum(len(c[2]) for c in chunks)
    h.records = np.zeros(total, dtype=_RECORD)
    if total:
        values = np.concatenate([c[2] for c in chunks])
        counts = [len(c[2]) for c in chunks]
        h.records["epoch"] = np.repeat([c[0] for c in chunks], counts)
        h.records["t"] = np.repeat([c[1] for c in chunks], counts)
        h.records["object"] = values[:, 0].astype(np.int64)
        for j, name in enumerate(_OBJECT_FIELDS[1:], 1):
            h.records[name] = values[:, j]
    return h


def ecc_vector(e, node, argper):
    """(k, h) = e (cos, sin)(node + argper), angles in degrees."""
    w = np.radians(np.asarray(node) + np.asarray(argper))
    return e * np.cos(w), e * np.sin(w)


def inc_vector(i, node):
    """(q, p) = i (cos, sin)(node), i in degrees as the amplitude."""
    w = np.radians(node)
    return i * np.cos(w), i * np.sin(w)


# ---- properfreq.sal, properfreq.det -------------------------------------------

_PROPER = _Layout([("object", 12, "i"), ("a", 12, "f"), ("e_p", 12, "f"), ("i_p", 12, "f"),
                   ("g", 15, "f"), ("s", 15, "f"), ("sigma_e", 12, "f"), ("sigma_i", 12, "f"),
                   ("sigma_g", 12, "f"), ("sigma_s", 12, "f"), ("n_z", 4, "i"), ("n_zeta", 7, "i"),
                   ("flag", 5, "i")])
# The term records: fixed columns (kind 's': the signal's name), then the
# term's name right-aligned in a field as wide as the longest name needs.
_PROPER_TERM_FIELDS = [("object", 12, "i"), ("signal", 7, "s"), ("term", 5, "i"), ("arcsec", 14, "f"),
                       ("cycles", 18, "f"), ("amplitude", 18, "f"), ("phase", 12, "f"),
                       ("sigma_arcsec", 16, "f"), ("sigma_amplitude", 12, "f")]
_PROPER_TERM_DTYPE = np.dtype([(n, np.int64 if k == "i" else "U4" if k == "s" else np.float64)
                               for n, _, k in _PROPER_TERM_FIELDS] + [("name", "U40")])


def _proper_runs(path, title, parse):
    """The runs of a properfreq table: each starts at its two '#' header lines."""
    lines = _Lines(path)
    runs, rows, header = [], None, 0
    for number, text in enumerate(lines.lines, 1):
        if text.startswith("# properfreq: " + title):
            if rows is not None:
                runs.append(rows)
            rows, header = [], 1
        elif header == 1:
            if not text.startswith("#"):
                raise lines.error(number, "the column labels expected after the title line")
            header = 0
        elif rows is None:
            raise lines.error(number, "a record before the header lines")
        else:
            rows.append(parse(lines, number, text))
    if rows is not None:
        runs.append(rows)
    lines.warn_overflows()
    return runs


def read_properfreq(path):
    """properfreq.sal: one run per pair of header lines; one row per object:
    object, a (mean, AU), e_p, i_p (degrees), g, s (arcsec/yr), sigma_e,
    sigma_i, sigma_g, sigma_s (the uncertainties, NaN when unknown), n_z and
    n_zeta (terms found in z and zeta) and flag (bits 1, 2, 4, 8 for z: another
    term within the uncertainties, strongest term forced, free frequency within
    a resolution width of a planetary one, no free term; x16 for zeta). e_p and
    g are NaN when z has no free term, i_p and s when zeta has none."""
    return [_PROPER.array(rows) for rows in
            _proper_runs(path, "free terms", lambda lines, number, text: _PROPER.parse(lines, number, text))]


def read_properfreq_terms(path):
    """properfreq.det: one run per pair of header lines; one row per term:
    object, signal ('z' or 'zeta'), term (1, 2, ... strongest first), arcsec
    and cycles (the frequency in arcsec/yr and cycles/yr), amplitude (of z:
    dimensionless; of zeta: degrees), phase (degrees, of the term at t = 0),
    sigma_arcsec, sigma_amplitude, and name ('free', a planetary frequency
    such as 'g6', a combination such as '2g6-g5', or '-')."""
    fixed = sum(w for _, w, _ in _PROPER_TERM_FIELDS)

    def parse(lines, number, text):
        name = text[fixed:].strip()
        if len(text) <= fixed or not name or " " in name:
            raise lines.error(number, f"expected a term record with its name after column {fixed}: "
                                      f"{text.strip()[:40]!r}")
        row, at = [], 0
        for field, w, kind in _PROPER_TERM_FIELDS:
            piece = text[at:at + w]
            at += w
            if kind == "s":
                if piece.strip() not in ("z", "zeta"):
                    raise lines.error(number, f"column 'signal' holds {piece.strip()!r}, not z or zeta")
                row.append(piece.strip())
            else:
                row.append(lines.integer_field(number, piece, field) if kind == "i" else
                           lines.field(number, piece, field))
        return tuple(row) + (name,)

    return [np.array(rows, dtype=_PROPER_TERM_DTYPE) for rows in _proper_runs(path, "terms", parse)]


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


# ---- command line ---------------------------------------------------------------

def _describe(result):
    if isinstance(result, History):
        return [f"{len(result.epochs)} epochs, {len(result.records)} object records, "
                f"columns {', '.join(result.records.dtype.names)}"]
    if isinstance(result, list) and result and isinstance(result[0], ObjectReport):
        lines = sum(len(r.lines) for r in result)
        return [f"{len(result)} report blocks, {lines} lines, columns {', '.join(_REPORT_LINE.names)}"]
    out = [f"{len(result)} run(s)"]
    for k, run in enumerate(result, 1):
        if isinstance(run, LevelGrid):
            out.append(f"  run {k}: K = {run.K}, {len(run.omega)} omega x {len(run.e)} e")
        elif isinstance(run, PullslopeRun):
            out.append(f"  run {k}: {len(run.planets)} planets, rates {run.rates.tolist()}")
        else:
            out.append(f"  run {k}: {len(run)} rows, columns {', '.join(run.dtype.names)}")
    return out


def main(argv=None):
    argv = sys.argv[1:] if argv is None else argv
    if not argv or argv[0] in ("-h", "--help"):
        print(__doc__.strip())
        return 0 if argv else 2
    warnings.formatwarning = lambda message, *args, **kw: f"warning: {message}\n"
    status = 0
    for path in argv:
        try:
            result = read_file(path)
        except (SuiteFileError, OSError) as e:
            print(f"suite_readers: {e}", file=sys.stderr)
            status = 1
            continue
        print(f"{path}: " + "\n".join(_describe(result)))
    return status


if __name__ == "__main__":
    sys.exit(main())
