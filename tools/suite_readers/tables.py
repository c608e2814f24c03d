"""The programs' fixed-column tables: trackcopy's trkNNNN.dat, the line
tables and reports of eccpeaks and incpeaks, driftcurve.sal, pullslope.sal,
levelgrid.sal, and properfreq's two tables."""
import re

import numpy as np

from .columns import _INTEGER, _Layout, _Lines, _header_runs, _is_blank, _real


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
