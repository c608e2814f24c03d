#!/usr/bin/env python3
"""How every program starts its threads: waiting threads sleep by default
(the thread runtime's own display of its settings, OMP_DISPLAY_ENV, shows the
policy in force), the user's OMP_WAIT_POLICY, GOMP_SPINCOUNT and
OMP_NUM_THREADS are kept, and a run started that way leaves the same files,
standard input read as before.

    programs_threads_test.py BIN_DIR PROGRAM...
"""
import os
import re
import subprocess
import sys
import tempfile
import unittest

BIN, PROGRAMS = os.path.abspath(sys.argv[1]), sys.argv[2:]

DRIFTCURVE_ENT = """masa central
1.0
cuerpo
2.7691 0.0760 10.594 80.305 153.902
numero de planetas
1
planetas
5.20288700 0.04838624 1.30439695 100.47390909 14.72847983 9.54791938e-4
paso y pasos
100.0 30
"""


def history():
    lines = ["  historia", "  t n"]
    for k in range(30):
        lines.append(f"{k * 100.0} 2")
        for o in (1, 2):
            lines.append(f"{o} 2.5 {0.1 + 0.01 * o + 0.02 * ((k * o) % 7) / 7} 5.0 {10.0 * k % 360} 20.0 0.0")
    return "\n".join(lines) + "\n"


def plain_environment(**extra):
    """The caller's environment without any thread runtime setting."""
    env = {k: v for k, v in os.environ.items() if not k.startswith(("OMP_", "GOMP_"))}
    env.update(extra)
    return env


def run(program, env, args=(), files=None, stdin=""):
    with tempfile.TemporaryDirectory() as d:
        for name, text in (files or {}).items():
            with open(os.path.join(d, name), "w") as f:
                f.write(text)
        r = subprocess.run([os.path.join(BIN, program), *args], cwd=d, env=env, input=stdin,
                           capture_output=True, text=True, timeout=60)
        left = {}
        for name in sorted(os.listdir(d)):
            with open(os.path.join(d, name), "rb") as f:
                left[name] = f.read()
    return r, left


def settings_in_force(stderr):
    """The runtime's last display of its settings (name -> value)."""
    blocks = stderr.split("OPENMP DISPLAY ENVIRONMENT BEGIN")
    return dict(re.findall(r"^\s*(?:\[[^\]]*\]\s*)?([A-Z_]+) = '([^']*)'", blocks[-1], re.M))


class WaitingPolicy(unittest.TestCase):
    def test_waiting_threads_sleep_by_default(self):
        for p in PROGRAMS:
            with self.subTest(program=p):
                r, _ = run(p, plain_environment(OMP_DISPLAY_ENV="verbose"), ["--version"])
                self.assertEqual(r.returncode, 0)
                self.assertTrue(r.stdout.startswith(p + " "))
                shown = settings_in_force(r.stderr)
                self.assertEqual((shown["OMP_WAIT_POLICY"], shown["GOMP_SPINCOUNT"]), ("PASSIVE", "0"))

    def test_the_users_settings_are_kept(self):
        cases = [({"OMP_WAIT_POLICY": "active"}, {"OMP_WAIT_POLICY": "ACTIVE", "GOMP_SPINCOUNT": "30000000000"}),
                 ({"GOMP_SPINCOUNT": "1000"}, {"GOMP_SPINCOUNT": "1000"}),
                 ({"OMP_NUM_THREADS": "3"}, {"OMP_NUM_THREADS": "3", "GOMP_SPINCOUNT": "0"})]
        for p in PROGRAMS:
            for given, expected in cases:
                with self.subTest(program=p, given=given):
                    r, _ = run(p, plain_environment(OMP_DISPLAY_ENV="verbose", **given), ["--version"])
                    self.assertEqual(r.returncode, 0)
                    shown = settings_in_force(r.stderr)
                    self.assertEqual({k: shown[k] for k in expected}, expected)

    def test_runs_leave_the_same_files(self):
        history_files = {"orbitas.sal": history()}
        cases = [("driftcurve", {"driftcurve.ent": DRIFTCURVE_ENT}, ""),
                 ("eccpeaks", history_files, ""),
                 ("trackcopy", history_files, "2\n")]
        for p, files, stdin in cases:
            with self.subTest(program=p):
                r, left = run(p, plain_environment(), files=files, stdin=stdin)
                spin, spin_left = run(p, plain_environment(OMP_WAIT_POLICY="active"), files=files, stdin=stdin)
                one, one_left = run(p, plain_environment(OMP_NUM_THREADS="1"), files=files, stdin=stdin)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertGreater(len(left), len(files))
                self.assertEqual((r.stdout, r.stderr, left), (spin.stdout, spin.stderr, spin_left))
                self.assertEqual((r.stdout, r.stderr, left), (one.stdout, one.stderr, one_left))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
