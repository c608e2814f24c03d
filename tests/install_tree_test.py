#!/usr/bin/env python3
"""`cmake --install` of the build tree into a fresh prefix (staged with
DESTDIR, as `make install PREFIX=... DESTDIR=...` does): the programs and their
man pages, the Python tools, the plot commands linked into bin/ and working
from there.

    install_tree_test.py BUILD_DIR FIXTURE_DIR PROGRAM...
"""
import os
import subprocess
import sys
import tempfile
import unittest

BUILD, FIXTURES, PROGRAMS = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3:]
PLOTS = ["levelgrid-plot", "driftcurve-plot", "pullslope-plot", "peaks-plot", "track-plot", "properfreq-plot"]


class InstallTree(unittest.TestCase):
    def test_usual_places(self):
        with tempfile.TemporaryDirectory() as stage:
            prefix = "/opt/secular"
            r = subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], capture_output=True, text=True,
                               env=dict(os.environ, DESTDIR=stage))
            self.assertEqual(r.returncode, 0, r.stderr)
            root = stage + prefix
            for p in PROGRAMS:
                self.assertTrue(os.access(f"{root}/bin/{p}", os.X_OK), p)
                if os.path.isdir(os.path.join(BUILD, "man")):
                    self.assertTrue(os.path.isfile(f"{root}/share/man/man1/{p}.1"), p)
            tools = f"{root}/share/solar-secular-suite/tools"
            self.assertTrue(os.path.isfile(f"{tools}/suite_readers/__init__.py"))
            # The readers as a module of a user's own script, and as a command.
            env = dict(os.environ, PYTHONPATH=tools)
            r = subprocess.run([sys.executable, "-c", "import sys, suite_readers as sr; print(len(sr.read_peaks(sys.argv[1])))",
                                os.path.join(FIXTURES, "eccpeaks.sal")], capture_output=True, text=True, env=env)
            self.assertEqual((r.returncode, r.stdout), (0, "2\n"), r.stderr)
            r = subprocess.run([sys.executable, "-m", "suite_readers", os.path.join(FIXTURES, "levelgrid.sal")],
                               capture_output=True, text=True, env=env)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertIn("2 run(s)", r.stdout)
            for command in PLOTS:
                link = f"{root}/bin/{command}"
                self.assertTrue(os.path.islink(link), command)
                self.assertFalse(os.path.isabs(os.readlink(link)), "a link that moves with the tree")
                self.assertTrue(os.path.isfile(link), f"{command} points nowhere")
            version = subprocess.run([f"{root}/bin/levelgrid", "--version"], capture_output=True, text=True)
            self.assertTrue(version.stdout.startswith("levelgrid (solar secular suite) "))
            # A plot command run from bin/ finds the readers beside its target.
            with tempfile.TemporaryDirectory() as work:
                r = subprocess.run([sys.executable, f"{root}/bin/peaks-plot", os.path.join(FIXTURES, "eccpeaks.sal")],
                                   cwd=work, capture_output=True, text=True, env=dict(os.environ, MPLBACKEND="Agg"))
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertTrue(os.path.getsize(os.path.join(work, "eccpeaks.png")) > 1000)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=1)
