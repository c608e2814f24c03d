#!/usr/bin/env python3
"""The progress line: drawn on standard error when it is a terminal (a
pseudo-terminal here), never into files or pipes, not with SECULAR_NO_PROGRESS
set, and not when a program's console lines go to that same terminal; the
files a run leaves are the same with and without it.

    programs_progress_test.py BIN_DIR
"""
import os
import pty
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest

from programs_runner import drain, files_left, write_inputs

BIN = os.path.abspath(sys.argv[1])

DRIFTCURVE_ENT = """masa central
1.0
cuerpo
2.7691 0.0760 10.594 80.305 153.902
numero de planetas
1
planetas
5.20288700 0.04838624 1.30439695 100.47390909 14.72847983 9.54791938e-4
paso y pasos
100.0 40
"""
LEVELGRID_ENT = """cuerpo
2.7691 0.02 1.0 80.305 153.902
numero de planetas
1
planetas
5.20288700 0.04838624 1.30439695 100.47390909 14.72847983 9.54791938e-4
"""


def history():
    lines = ["  historia", "  t n"]
    for k in range(40):
        lines.append(f"{k * 100.0} 2")
        for o in (1, 2):
            lines.append(f"{o} 2.5 {0.1 + 0.01 * o + 0.02 * ((k * o) % 7) / 7} 5.0 {10.0 * k % 360} 20.0 0.0")
    return "\n".join(lines) + "\n"


INPUTS = {"driftcurve": ("driftcurve.ent", DRIFTCURVE_ENT), "levelgrid": ("levelgrid.ent", LEVELGRID_ENT),
          "eccpeaks": ("orbitas.sal", history()), "incpeaks": ("orbitas.sal", history())}


KOZAI_ENT = """masa central
1.0
cuerpo
1.8399 0.2006 46.60 38.02 298.78
numero de planetas
1
planetas
5.20288700 0.04838624 1.30439695 100.47390909 14.72847983 9.54791938e-4
paso y pasos
1000.0 40
"""


def run(program, terminal, console_on_terminal=False, env_extra=None, args=(), inputs=None):
    """Runs `program` in a fresh directory; standard error a pseudo-terminal
    or a pipe. Returns (status, what the terminal or pipe got, files)."""
    d = tempfile.mkdtemp()
    try:
        name, text = inputs or INPUTS[program]
        write_inputs(d, {name: text})
        env = dict(os.environ)
        env.pop("SECULAR_NO_PROGRESS", None)
        env.update(env_extra or {})
        got = bytearray()
        stdout = open(os.path.join(d, "console.txt"), "wb")
        if terminal:
            master, slave = pty.openpty()
            reader = threading.Thread(target=lambda: drain(master, got))
            reader.start()
            p = subprocess.run([os.path.join(BIN, program), *args], cwd=d, env=env, stdin=subprocess.DEVNULL,
                               stdout=slave if console_on_terminal else stdout, stderr=slave)
            os.close(slave)
            reader.join()
            os.close(master)
        else:
            p = subprocess.run([os.path.join(BIN, program), *args], cwd=d, env=env, stdin=subprocess.DEVNULL,
                               stdout=stdout, stderr=subprocess.PIPE)
            got += p.stderr
        stdout.close()
        return p.returncode, bytes(got), files_left(d)
    finally:
        shutil.rmtree(d)


class ProgressLine(unittest.TestCase):
    def test_drawn_on_a_terminal_only(self):
        for program, counted in [("driftcurve", b"/40 steps"), ("levelgrid", b"/181 blocks of w"),
                                 ("eccpeaks", b"/2 objects"), ("incpeaks", b"/2 objects")]:
            with self.subTest(program=program):
                status, shown, files = run(program, terminal=True)
                plain_status, plain_err, plain_files = run(program, terminal=False)
                self.assertEqual((status, plain_status), (0, 0))
                self.assertEqual(plain_err, b"")
                self.assertIn(b"\r" + program.encode() + b": 0" + counted, shown)
                self.assertTrue(shown.endswith(b"\r\x1b[K"), shown[-40:])   # cleared at the end
                self.assertNotIn(b"\n", shown)                               # one line, redrawn
                self.assertEqual(files, plain_files)
        _, shown, _ = run("eccpeaks", terminal=True)
        self.assertIn(b"eccpeaks: reading orbitas.sal", shown)

    def test_notices_stand_on_lines_of_their_own(self):
        # Euler steps far too long for a Kozai cycle: --check warns at many steps.
        status, shown, _ = run("driftcurve", terminal=True, args=["--check"],
                               inputs=("driftcurve.ent", KOZAI_ENT))
        self.assertEqual(status, 0)
        warnings = shown.count(b"driftcurve: warning:")
        self.assertGreater(warnings, 0)
        self.assertEqual(shown.count(b"\r\x1b[Kdriftcurve: warning:"), warnings)

    def test_not_with_secular_no_progress(self):
        for program in ("driftcurve", "eccpeaks"):
            with self.subTest(program=program):
                status, shown, _ = run(program, terminal=True, env_extra={"SECULAR_NO_PROGRESS": "1"})
                self.assertEqual((status, shown), (0, b""))

    def test_not_into_console_lines_on_the_same_terminal(self):
        status, shown, _ = run("levelgrid", terminal=True, console_on_terminal=True)
        self.assertEqual(status, 0)
        self.assertNotIn(b"blocks of w", shown)
        self.assertIn(b"  w =    180.", shown)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=1)
