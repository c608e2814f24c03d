#!/usr/bin/env python3
"""How every program starts its threads: waiting threads sleep by default
(the thread runtime's own display of its settings, OMP_DISPLAY_ENV, shows the
policy in force), the user's OMP_WAIT_POLICY, GOMP_SPINCOUNT and
OMP_NUM_THREADS are kept, and a run started that way leaves the same files,
standard input read as before. Where threads cannot be started (a limit of
address space with large thread stacks) the run takes fewer and leaves one
thread's files; an OMP_NUM_THREADS beyond any run is refused.

    programs_threads_test.py BIN_DIR PROGRAM...
"""
import os
import pty
import re
import resource
import subprocess
import sys
import tempfile
import unittest

from programs_runner import drain, files_left, write_inputs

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


LEVELGRID_ENT = """cuerpo
2.7691 0.02 1.0 80.305 153.902
numero de planetas
1
planetas
5.20288700 0.04838624 1.30439695 100.47390909 14.72847983 9.54791938e-4
"""

PULLSLOPE_ENT = """masa central
1.0
cuerpo
2.7691 0.0760 10.594 80.305 153.902
numero de planetas
2
planetas
5.20288700 0.04838624 1.30439695 100.47390909 14.72847983 9.54791938e-4
9.53667594 0.05386179 2.48599187 113.66242448 92.59887831 2.85885980e-4
"""


def history(epochs=30, objects=2):
    lines = ["  historia", "  t n"]
    for k in range(epochs):
        lines.append(f"{k * 100.0} {objects}")
        for o in range(1, objects + 1):
            lines.append(f"{o} 2.5 {0.1 + 0.001 * o + 0.02 * ((k * o) % 7) / 7} 5.0 {10.0 * k % 360} 20.0 0.0")
    return "\n".join(lines) + "\n"


# Inputs on which every program starts thread teams: a history read by the
# helpers (over 128 KB) and analysed in parallel (over 4096 samples).
BIG_HISTORY = {"orbitas.sal": history(epochs=300, objects=20)}
TEAM_INPUTS = {"driftcurve": ({"driftcurve.ent": DRIFTCURVE_ENT}, ""),
               "levelgrid": ({"levelgrid.ent": LEVELGRID_ENT}, ""),
               "pullslope": ({"pullslope.ent": PULLSLOPE_ENT}, ""),
               "eccpeaks": (BIG_HISTORY, ""), "incpeaks": (BIG_HISTORY, ""),
               "trackcopy": (BIG_HISTORY, "7\n"), "properfreq": (BIG_HISTORY, "")}


def plain_environment(**extra):
    """The caller's environment without any thread runtime setting."""
    env = {k: v for k, v in os.environ.items() if not k.startswith(("OMP_", "GOMP_"))}
    env.update(extra)
    return env


def limits(stack, address_space):
    def set_limits():
        resource.setrlimit(resource.RLIMIT_STACK, (stack, stack))
        resource.setrlimit(resource.RLIMIT_AS, (address_space, address_space))
    return set_limits


def sanitized(program):
    with open(os.path.join(BIN, program), "rb") as f:
        return b"__asan_init" in f.read()


def run(program, env, args=(), files=None, stdin="", preexec_fn=None):
    with tempfile.TemporaryDirectory() as d:
        write_inputs(d, files or {})
        r = subprocess.run([os.path.join(BIN, program), *args], cwd=d, env=env, input=stdin,
                           capture_output=True, text=True, timeout=60, preexec_fn=preexec_fn)
        left = files_left(d)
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


# Thread stacks of 256 MB under 1 GB of address space: a few threads fit.
FEW_THREADS_FIT = limits(256 << 20, 1 << 30)


class ThreadsThatCannotStart(unittest.TestCase):
    def test_fewer_threads_and_one_threads_files(self):
        note = re.compile(r"(\w+): 64 threads asked for, (\d+) could be started: the run takes (\d+), "
                          r"leaving memory to its tables\n")
        for p in PROGRAMS:
            if sanitized(p):
                self.skipTest("the sanitizers' shadow memory needs more address space")
            files, stdin = TEAM_INPUTS[p]
            with self.subTest(program=p):
                one, one_left = run(p, plain_environment(OMP_NUM_THREADS="1"), files=files, stdin=stdin)
                r, left = run(p, plain_environment(OMP_NUM_THREADS="64"), files=files, stdin=stdin,
                              preexec_fn=FEW_THREADS_FIT)
                self.assertEqual((one.returncode, one.stderr), (0, ""))
                self.assertEqual(r.returncode, 0, r.stderr)
                m = note.fullmatch(r.stderr)
                self.assertIsNotNone(m, r.stderr)
                self.assertEqual(m.group(1), p)
                self.assertTrue(1 <= int(m.group(3)) <= int(m.group(2)) < 64, r.stderr)
                self.assertEqual((r.stdout, left), (one.stdout, one_left))

    def test_the_runtimes_own_stack_size_counts(self):
        # Stacks of 256 MB asked of the thread runtime, under 1 GB.
        for setting in ({"OMP_STACKSIZE": "256M"}, {"OMP_STACKSIZE": " 268435456 b"},
                        {"GOMP_STACKSIZE": "262144"}):
            p = "levelgrid"  # its grid is swept by the thread runtime's team
            if sanitized(p):
                self.skipTest("the sanitizers' shadow memory needs more address space")
            files, stdin = TEAM_INPUTS[p]
            with self.subTest(setting=setting):
                one, one_left = run(p, plain_environment(OMP_NUM_THREADS="1"), files=files, stdin=stdin)
                r, left = run(p, plain_environment(OMP_NUM_THREADS="64", **setting), files=files, stdin=stdin,
                              preexec_fn=limits(8 << 20, 1 << 30))
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertTrue(r.stderr.startswith("levelgrid: 64 threads asked for, "), r.stderr)
                self.assertEqual((r.stdout, left), (one.stdout, one_left))

    def test_fewer_threads_without_a_word_by_default(self):
        for p in ("driftcurve", "eccpeaks"):
            if sanitized(p):
                self.skipTest("the sanitizers' shadow memory needs more address space")
            files, stdin = TEAM_INPUTS[p]
            with self.subTest(program=p):
                one, one_left = run(p, plain_environment(OMP_NUM_THREADS="1"), files=files, stdin=stdin)
                r, left = run(p, plain_environment(), files=files, stdin=stdin, preexec_fn=FEW_THREADS_FIT)
                self.assertEqual((r.returncode, r.stderr, r.stdout, left), (0, "", one.stdout, one_left))

    def test_a_count_beyond_any_run_is_refused(self):
        for p in PROGRAMS:
            files, stdin = TEAM_INPUTS[p]
            for count in ("4097", "99999999999", " 5000,2", "+9999"):
                with self.subTest(program=p, count=count):
                    r, left = run(p, plain_environment(OMP_NUM_THREADS=count), files=files, stdin=stdin)
                    self.assertEqual((r.returncode, r.stdout, sorted(left)), (1, "", sorted(files)))
                    self.assertEqual(r.stderr, f"{p}: OMP_NUM_THREADS={count} asks for more threads than a "
                                               "run takes (1 to 4096)\n")

    def test_properfreq_threads_option_under_the_limit(self):
        if "properfreq" not in PROGRAMS or sanitized("properfreq"):
            self.skipTest("no properfreq here, or a sanitized build")
        files, _ = TEAM_INPUTS["properfreq"]
        one, one_left = run("properfreq", plain_environment(), ["--threads", "1"], files=files)
        r, left = run("properfreq", plain_environment(), ["--threads", "64"], files=files,
                      preexec_fn=FEW_THREADS_FIT)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(r.stderr.startswith("properfreq: 64 threads asked for, "), r.stderr)
        self.assertEqual((r.stdout, left), (one.stdout, one_left))

    def test_progress_line_without_a_thread_of_its_own(self):
        # Stacks of 2 GB under 1 GB: no thread at all can start; the progress
        # line of the reading phase (on a terminal) is drawn without its clock.
        for p in ("eccpeaks", "properfreq"):
            if p not in PROGRAMS or sanitized(p):
                continue
            files, _ = TEAM_INPUTS[p]
            with self.subTest(program=p):
                one, one_left = run(p, plain_environment(OMP_NUM_THREADS="1"), files=files)
                with tempfile.TemporaryDirectory() as d:
                    write_inputs(d, files)
                    master, slave = pty.openpty()
                    env = plain_environment()
                    env.pop("SECULAR_NO_PROGRESS", None)
                    r = subprocess.run([os.path.join(BIN, p)], cwd=d, env=env, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.PIPE, stderr=slave, timeout=60,
                                       preexec_fn=limits(2 << 30, 1 << 30))
                    os.close(slave)
                    shown = bytearray()
                    drain(master, shown)
                    os.close(master)
                    left = files_left(d)
                self.assertEqual(r.returncode, 0, shown)
                self.assertIn(b"reading orbitas.sal ...", shown)
                self.assertEqual((r.stdout.decode(), left), (one.stdout, one_left))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
