#!/usr/bin/env python3
"""Every program's --help, --version, refusal of other arguments, and its man
page; without arguments nothing changes (the program tests show that).

    programs_command_line_test.py BIN_DIR MAN_DIR VERSION PROGRAM...
"""
import os
import subprocess
import sys
import tempfile
import unittest

BIN, MAN, VERSION, PROGRAMS = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4:]

# What each help text must name: its files (its reads and writes).
FILES = {
    "trackcopy": ["orbitas.sal", "trkNNNN.dat", "standard input"],
    "eccpeaks": ["orbitas.sal", "eccpeaks.sal", "eccpeaks.det"],
    "incpeaks": ["orbitas.sal", "incpeaks.sal", "incpeaks.det"],
    "driftcurve": ["driftcurve.ent", "driftcurve.sal", "years", "AU^2/day^2"],
    "pullslope": ["pullslope.ent", "pullslope.sal", "per century"],
    "levelgrid": ["levelgrid.ent", "levelgrid.sal", "solar masses per AU"],
}


def run(program, *args):
    with tempfile.TemporaryDirectory() as d:
        r = subprocess.run([os.path.join(BIN, program), *args], cwd=d, input="", capture_output=True, text=True)
        r.left = sorted(os.listdir(d))
    return r


class CommandLine(unittest.TestCase):
    def test_help(self):
        for p in PROGRAMS:
            with self.subTest(program=p):
                r = run(p, "--help")
                self.assertEqual(r.returncode, 0)
                self.assertEqual(r.stderr, "")
                self.assertTrue(r.stdout.startswith(f"Usage: {p} [OPTION]...\n"))
                for word in FILES.get(p, []) + ["Exit status:", "--version"]:
                    self.assertIn(word, r.stdout)
                self.assertEqual([l for l in r.stdout.splitlines() if len(l) > 80], [])
                self.assertEqual(r.left, [])                    # nothing read, nothing written

    def test_version(self):
        for p in PROGRAMS:
            with self.subTest(program=p):
                r = run(p, "--version")
                self.assertEqual((r.returncode, r.stdout, r.stderr, r.left),
                                 (0, f"{p} (solar secular suite) {VERSION}\n", "", []))

    def test_other_arguments_are_refused_with_status_2(self):
        cases = [("--frobnicate", "unknown option '--frobnicate'"),
                 ("-x", "unknown option '-x'"),
                 ("orbitas.sal", "unexpected argument 'orbitas.sal'"),
                 ("--help=yes", "unknown option '--help=yes'")]
        for p in PROGRAMS:
            for arg, message in cases:
                with self.subTest(program=p, argument=arg):
                    r = run(p, arg)
                    self.assertEqual(r.returncode, 2)
                    self.assertEqual(r.stdout, "")
                    self.assertTrue(r.stderr.startswith(f"{p}: {message}"), r.stderr)
                    self.assertIn(f"Try '{p} --help'", r.stderr)
                    self.assertEqual(r.left, [])

    def test_man_pages(self):
        if not os.path.isdir(MAN):
            self.skipTest("no man pages built (help2man missing)")
        for p in PROGRAMS:
            with self.subTest(program=p):
                with open(os.path.join(MAN, f"{p}.1")) as f:
                    page = f.read()
                self.assertIn(f'.TH {p.upper()} "1"', page)
                self.assertIn("Exit status", page)
                self.assertIn(VERSION, page)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=1)
