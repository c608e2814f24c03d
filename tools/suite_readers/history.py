"""The free-form reader of orbitas.sal, the orbit history: records over as
many lines as they need, separators, repeat counts, null values and the
slash, as the programs read them; and the eccentricity and inclination
vectors of its elements."""
import math
import re

import numpy as np

from .columns import _INTEGER, _Lines, _real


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
