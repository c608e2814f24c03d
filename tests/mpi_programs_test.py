#!/usr/bin/env python3
"""The MPI build's programs (build-mpi/bin, `make mpi`) under mpirun with 1, 2
and 4 ranks on this machine, against the ordinary build's program run as one
process: the same exit status, standard output, standard error and files,
byte for byte, on an irregular history (gaps, a drop-out, an object listed
twice, a later record in the same epoch, records of objects not in the first
epoch), with more ranks than objects, within a memory budget that forces
batches, and on faulty histories (the first error in the file reported once,
as one process reports it). Skipped when the MPI build or mpirun is missing.

    mpi_programs_test.py MPI_BIN_DIR BIN_DIR PART
"""
import math
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

MPI_BIN, BIN, PART = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]
MPIRUN = shutil.which("mpirun")


def irregular_history(objects=24, epochs=120):
    first = [o * 7 % 31 for o in range(1, objects)]
    first.append(first[min(3, len(first) - 1)])  # listed twice: its later row takes its records
    out = ["  historia irregular\n", "  t n / obj a e i nodo argper anomed\n"]
    for k in range(epochs):
        t = 2500.0 * k
        lines = []
        for o in first[:-1] if k else first:
            if o == 5 and k >= epochs // 2:
                continue  # drops out
            if o == 9 and k % 11 < 2 and k:
                continue  # gaps
            for r in range(2 if o == 2 and k % 13 == 0 else 1):  # a later record in the same epoch
                e = 0.05 + 0.002 * o + 0.01 * math.sin(t / (30000.0 + 900.0 * o)) + 0.001 * r
                i = 2.0 + 0.1 * o + 0.3 * math.cos(t / (50000.0 + 700.0 * o))
                node = math.fmod(-t / (400.0 + 11.0 * o) + 40.0 * o, 360.0)
                argper = math.fmod(t / (150.0 + 5.0 * o), 360.0)
                lines.append(f"{o} 2.{o % 7} {e!r} {i!r} {node!r} {argper!r} 12.5\n")
        if k % 5 == 1:
            lines.append("77 2.5 0.1 3.0 10.0 20.0 30.0\n")  # not in the first epoch
        out.append(f"{t!r} {len(lines)}\n")
        out.extend(lines)
    return "".join(out)


def run(command, history, env_extra=()):
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, "orbitas.sal"), "w") as f:
            f.write(history)
        env = dict(os.environ, OMP_NUM_THREADS="1", OMP_WAIT_POLICY="passive", TMPDIR=d)
        env.update(env_extra)
        p = subprocess.run(command, cwd=d, env=env, capture_output=True, timeout=120)
        files = {}
        for name in sorted(os.listdir(d)):
            with open(os.path.join(d, name), "rb") as f:
                files[name] = f.read()
        return p.returncode, p.stdout, p.stderr, files


def mpirun(ranks):
    command = [MPIRUN, "--quiet", "--oversubscribe", "-np", str(ranks)]
    if os.geteuid() == 0:
        command.insert(1, "--allow-run-as-root")
    return command


class SharedRuns(unittest.TestCase):
    def same_as_one_process(self, tool, history, args=(), ranks=(1, 2, 4)):
        one = run([os.path.join(BIN, tool), *args], history)
        for k in ranks:
            shared = run(mpirun(k) + [os.path.join(MPI_BIN, tool), *args], history)
            with self.subTest(tool=tool, ranks=k, args=args):
                self.assertEqual(shared[0], one[0])
                self.assertEqual(shared[1], one[1])
                self.assertEqual(shared[2], one[2])
                self.assertEqual(sorted(shared[3]), sorted(one[3]))
                for name in one[3]:
                    self.assertEqual(shared[3][name], one[3][name], name)
        return one


class LineSearches(SharedRuns):
    def test_the_same_bytes_with_1_2_and_4_ranks(self):
        history = irregular_history()
        for tool in ("eccpeaks", "incpeaks"):
            one = self.same_as_one_process(tool, history)
            self.assertEqual(one[0], 0)
            self.assertIn(b"se omitieron", one[2])
            self.assertIn(b"     1     1", one[3][tool + ".sal"])

    def test_more_ranks_than_objects_and_a_budget(self):
        self.same_as_one_process("eccpeaks", irregular_history(objects=3, epochs=60), ranks=(4,))
        self.same_as_one_process("incpeaks", irregular_history(), args=("--memory", "1K"), ranks=(2,))


class Properfreq(SharedRuns):
    def test_the_same_bytes_with_1_2_and_4_ranks(self):
        one = self.same_as_one_process("properfreq", irregular_history(objects=10, epochs=200))
        self.assertEqual(one[0], 0)
        self.assertIn(b"se omitieron", one[2])


class Faults(SharedRuns):
    def test_the_first_error_is_reported_once(self):
        good = irregular_history(objects=8, epochs=40)
        cases = (("eccpeaks", good[:-200], 4), ("properfreq", good[:-30] + "0.1x 3 4 5\n", 2),
                 ("incpeaks", "  h1\n  h2\n", 2))
        for tool, text, ranks in cases:
            one = self.same_as_one_process(tool, text, ranks=(ranks,))
            self.assertEqual(one[0], 2)


if __name__ == "__main__":
    if not os.path.exists(os.path.join(MPI_BIN, "eccpeaks")) or MPIRUN is None:
        print("skipped: no MPI build (make mpi) or no mpirun here")
        sys.exit(0)
    unittest.main(argv=[sys.argv[0], PART], verbosity=2)
