"""The machinery every reader shares: the error and warning of a bad file,
number fields in the programs' renderings (Fortran-style exponents,
non-finite words, asterisks), a file's lines, fixed-column layouts, and
files whose runs each start at a header line."""
import math
import os
import re
import warnings

import numpy as np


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

    def _overflowed(self, number, text, name):
        """Whether a fixed-column field is asterisks, a value that did not fit
        (counted, and the first one noted)."""
        if text and set(text.strip()) == {"*"}:
            self.overflows += 1
            if self.first_overflow is None:
                self.first_overflow = (number, name)
            return True
        return False

    def field(self, number, text, name):
        """One fixed-column real: asterisks are a value that did not fit."""
        if self._overflowed(number, text, name):
            return math.nan
        value = _real(text)
        if value is None:
            raise self.error(number, f"column '{name}' holds {text.strip()!r}, not a number")
        return value

    def integer_field(self, number, text, name):
        if self._overflowed(number, text, name):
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
