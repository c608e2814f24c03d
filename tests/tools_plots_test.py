#!/usr/bin/env python3
"""The plot commands of tools/ render a non-empty image from each fixture of
tests/fixtures/tools (PNG, or PDF by extension), one figure per run where a
command draws runs apart, and report a missing or malformed file in one line
with status 1, without a traceback.

    tools_plots_test.py TOOLS_DIR FIXTURE_DIR [TEST_CLASS...]
"""
import math
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import warnings

import numpy as np

TOOLS, FIXTURES = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])


def fixture(name):
    return os.path.join(FIXTURES, name)


def plot(command, *args, cwd):
    return subprocess.run([sys.executable, os.path.join(TOOLS, command), *args], cwd=cwd,
                          capture_output=True, text=True, env=dict(os.environ, MPLBACKEND="Agg"))


class PlotCase(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.dir)

    def assert_image(self, name):
        import matplotlib.image
        path = os.path.join(self.dir, name)
        self.assertTrue(os.path.exists(path), f"{name} not written; the directory has {os.listdir(self.dir)}")
        pixels = matplotlib.image.imread(path)
        self.assertGreater(min(pixels.shape[:2]), 200, name)
        self.assertGreater(float(pixels[..., :3].std()), 0.02, f"{name} is blank")

    def assert_renders(self, command, args, images):
        r = plot(command, *args, cwd=self.dir)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertNotIn("Traceback", r.stderr)
        for image in images:
            self.assertIn(f"wrote {image}", r.stdout)
            if image.endswith(".pdf"):
                with open(os.path.join(self.dir, image), "rb") as f:
                    self.assertEqual(f.read(5), b"%PDF-")
                self.assertGreater(os.path.getsize(os.path.join(self.dir, image)), 5000)
            else:
                self.assert_image(image)
        return r


class SecularPlots(PlotCase):
    def test_level_map_of_the_last_run_or_of_every_run(self):
        # The last run by default, into the image named; every run, each in an
        # image named after its run, only when asked.
        r = self.assert_renders("levelgrid_plot.py", [fixture("levelgrid.sal")], ["levelgrid.png"])
        self.assertIn("levelgrid.png (run 2 of 2 of ", r.stdout)
        self.assertEqual(sorted(os.listdir(self.dir)), ["levelgrid.png"])
        r = self.assert_renders("levelgrid_plot.py", [fixture("levelgrid.sal"), "map.png", "--run", "all"],
                                ["map-run1.png", "map-run2.png"])
        self.assertIn("map-run1.png (run 1 of 2 of ", r.stdout)

    def test_level_map_of_one_run_with_a_path_as_pdf(self):
        self.assert_renders("levelgrid_plot.py", [fixture("levelgrid.sal"), "one.pdf", "--run", "1",
                                                  "--track", fixture("driftcurve.sal")], ["one.pdf"])

    def test_evolution(self):
        self.assert_renders("driftcurve_plot.py", [fixture("driftcurve.sal")], ["driftcurve.png"])

    def test_evolution_with_close_approaches_marked(self):
        # The fixture's first run with planet 1 inside its Hill radius at two steps.
        with open(fixture("driftcurve.sal")) as f:
            lines = f.read().splitlines()[:4]
        lines[1] = lines[1][:-3] + "  1"
        lines[2] = lines[2][:-3] + " 12"
        with open(os.path.join(self.dir, "driftcurve.sal"), "w") as f:
            f.write("\n".join(lines) + "\n")
        self.assert_renders("driftcurve_plot.py", ["driftcurve.sal", "flagged.png"], ["flagged.png"])




class PullslopePlots(PlotCase):
    def test_rates_planet_by_planet(self):
        self.assert_renders("pullslope_plot.py", [fixture("pullslope.sal")], ["pullslope.png"])
        self.assert_renders("pullslope_plot.py", [fixture("pullslope.sal"), "ten.png", "--run", "1"], ["ten.png"])
        self.assert_renders("pullslope_plot.py", [fixture("pullslope_ceres.sal"), "ceres.pdf"], ["ceres.pdf"])


class PlanetRates(unittest.TestCase):
    """Each planet's share of pullslope's rates: the coefficients recovered from
    a block's totals are those of Lagrange's equations for the body of the
    example (examples/pullslope.ent: Ceres, central mass 1), and the shares add
    up to the totals."""

    def test_coefficients_are_lagranges_and_shares_add_up(self):
        sys.path.insert(0, TOOLS)
        import pullslope_plot
        import suite_readers
        run = suite_readers.read_pullslope(fixture("pullslope_ceres.sal"))[-1]
        shares, c = pullslope_plot.planet_rates(run)
        with open(os.path.join(TOOLS, os.pardir, "examples", "pullslope.ent")) as f:
            lines = f.read().splitlines()
        M0 = float(lines[1].split()[0])
        a, e, i = (float(v) for v in lines[3].split()[:3])
        i = math.radians(i)
        k, D, deg = 0.01720209895, 36525.0, math.pi / 180.0
        G, eta = k * math.sqrt(M0 * a), math.sqrt(1.0 - e * e)
        lagrange = {"eP": -D * eta / (G * e), "N": D / deg / (math.sin(i) * eta * G),
                    "iP": -D / deg * math.tan(i / 2) / (eta * G), "Pe": D / deg * eta / (G * e)}
        for name, value in lagrange.items():
            with self.subTest(coefficient=name):
                # The totals are printed to six digits; a sum of slopes that
                # nearly cancels (di/dt's) costs a few more.
                self.assertAlmostEqual(c[name] / value, 1.0, delta=2e-4)
        for name in shares.dtype.names:
            self.assertAlmostEqual(float(shares[name].sum()) / float(run.rates[name]), 1.0, delta=1e-12)
        # Jupiter (planet 5) gives most of every rate.
        for name in shares.dtype.names:
            self.assertEqual(int(np.argmax(np.abs(shares[name]))), 4, name)

    def test_a_single_planet_has_the_totals(self):
        sys.path.insert(0, TOOLS)
        import pullslope_plot
        import suite_readers
        run = suite_readers.read_pullslope(fixture("pullslope.sal"))[-1]
        self.assertEqual(len(run.planets), 1)
        shares, _ = pullslope_plot.planet_rates(run)
        for name in shares.dtype.names:
            self.assertAlmostEqual(float(shares[name][0]) / float(run.rates[name]), 1.0, delta=1e-12)


class SpectralPlots(PlotCase):
    def test_stick_spectra(self):
        self.assert_renders("peaks_plot.py", [fixture("eccpeaks.sal")], ["eccpeaks.png"])
        self.assert_renders("peaks_plot.py", [fixture("incpeaks.sal"), "inc.png"], ["inc.png"])

    def test_proper_elements_and_one_objects_terms(self):
        shutil.copy(fixture("properfreq.sal"), self.dir)
        shutil.copy(fixture("properfreq.det"), self.dir)
        r = self.assert_renders("properfreq_plot.py", [], ["properfreq.png"])
        self.assertIn("(run 2 of 2 of properfreq.sal; terms of object ", r.stdout)
        r = self.assert_renders("properfreq_plot.py", ["properfreq.sal", "three.png", "--run", "1", "--object", "3"],
                                ["three.png"])
        self.assertIn("terms of object 3: run 1 of 2 of properfreq.det", r.stdout)
        os.remove(os.path.join(self.dir, "properfreq.det"))
        self.assert_renders("properfreq_plot.py", ["properfreq.sal", "table.png", "--run", "1"], ["table.png"])

    def test_track_found_in_the_directory_with_asterisks_warned(self):
        shutil.copy(fixture("trk0007.dat"), self.dir)
        r = self.assert_renders("track_plot.py", [], ["trk0007.png"])
        self.assertRegex(r.stderr, r"^track_plot: warning: trk0007.dat: 2 field\(s\) did not fit")


def drawn(module, *argv):
    """The figures a plot command draws for argv, kept open for inspection."""
    sys.path.insert(0, TOOLS)
    import argparse
    import importlib
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    import plot_common
    command = importlib.import_module(module)
    figures = []
    saved = plot_common.save
    plot_common.save = lambda fig, path, plt: figures.append(fig) or path
    parser = argparse.ArgumentParser()
    parser.add_argument("input")
    parser.add_argument("output", nargs="?", default="out.png")
    if hasattr(command, "arguments"):
        command.arguments(parser)
    else:
        plot_common.add_run_argument(parser)
    try:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")  # the fixtures' asterisks, warned about elsewhere
            command.draw(parser.parse_args(list(argv)), plt)
    finally:
        plot_common.save = saved
    for fig in figures:
        fig.canvas.draw()
    return figures


def texts(fig):
    """Every text of a figure: titles, axis labels, legends, annotations."""
    from matplotlib.text import Text
    return [t.get_text() for t in fig.findobj(Text) if t.get_text()]


class WhatTheFiguresSay(unittest.TestCase):
    def test_evolution_names_every_run_and_shows_the_argument_of_perihelion(self):
        fig, = drawn("driftcurve_plot", fixture("driftcurve.sal"))
        said = texts(fig)
        self.assertIn("driftcurve: all 3 runs of the file", said)
        for number, lines in ((1, 4), (2, 1), (3, 3)):
            self.assertTrue(any(t.startswith(f"run {number} of 3: {lines} line") for t in said), said)
        self.assertIn("arg. of perihelion\nω = ϖ − N (deg)", said)
        self.assertIn("long. of perihelion\nϖ = P (deg)", said)
        # The argument of perihelion drawn is P − N of the file, in [0, 360).
        ax = fig.axes[4]
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            runs = __import__("suite_readers").read_driftcurve(fixture("driftcurve.sal"))
        y = ax.get_lines()[0].get_ydata()
        np.testing.assert_array_equal(y, (runs[0]["peri"] - runs[0]["node"]) % 360.0)
        fig, = drawn("driftcurve_plot", fixture("driftcurve.sal"), "--run", "1")
        self.assertIn("driftcurve: a = 2.7691 AU, 4 lines (run 1 of 3)", texts(fig))

    def test_level_map_says_its_levels_are_quantiles_and_where_a_path_leaves_its_K(self):
        fig, = drawn("levelgrid_plot", fixture("levelgrid.sal"), "--run", "1", "--track", fixture("driftcurve.sal"))
        said = "\n".join(texts(fig))
        self.assertIn("colour levels at quantiles of R", said)
        self.assertIn("path in driftcurve.sal, run 3 of 3", said)
        # The fixture's path (Ceres-like, K about 0.98) is not on the map's K = 1.000.
        self.assertIn("not the map's 1.000", said)

    def test_stick_spectrum_labels_do_not_overlap_and_incpeaks_says_abs_s(self):
        from matplotlib.text import Annotation
        for name in ("eccpeaks.sal", "incpeaks.sal"):
            fig, = drawn("peaks_plot", fixture(name), "--labels", "5")
            renderer = fig.canvas.get_renderer()
            for ax in fig.axes:
                boxes = [a.get_window_extent(renderer) for a in ax.findobj(Annotation)]
                for j, a in enumerate(boxes):
                    for b in boxes[:j]:
                        self.assertFalse(a.overlaps(b), f"{name}: labels overlap in {ax.get_title()}")
            said = "\n".join(texts(fig))
            if name == "incpeaks.sal":
                self.assertIn("|s|, ″/yr (history in years)", said)
                self.assertIn("|s| = ", said)
            else:
                self.assertNotIn("|s|", said)


class LevelMapAxis(unittest.TestCase):
    """The inclination axis of the level map: every tick drawn on the right,
    read back as a position on the eccentricity axis, carries the inclination
    that the map's Kozai constant gives there, i = acos(K / sqrt(1 - e^2))."""

    def grid(self, K, omegas=np.arange(0.0, 181.0, 10.0)):
        sys.path.insert(0, TOOLS)
        import suite_readers
        g = suite_readers.LevelGrid()
        e_allowed = math.sqrt(1.0 - K * K)
        g.e = np.round(np.arange(0.0, 0.995, 0.01), 2)
        g.e = g.e[g.e <= e_allowed]
        g.omega = omegas
        g.R = np.cos(np.radians(2.0 * g.omega))[:, None] * g.e[None, :] ** 2 + g.e[None, :]
        g.i = np.degrees(np.arccos(np.minimum(1.0, K / np.sqrt(1.0 - g.e * g.e))))[None, :] + 0.0 * g.R
        g.K, g.line_number = K, 1
        return g

    def test_ticks_sit_where_K_gives_their_inclination(self):
        sys.path.insert(0, TOOLS)
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
        import levelgrid_plot
        # The example's K, a steep one, one near 1 (few eccentricities), a
        # retrograde one.
        for K in (0.673, 0.3, 0.95, -0.5):
            with self.subTest(K=K):
                fig = levelgrid_plot.draw_grid(plt, self.grid(K), "map")
                fig.canvas.draw()
                ax = fig.axes[0]
                right = [a for a in ax.child_axes if a is not ax][0]
                positions = right.get_yticks()
                labels = [t.get_text() for t in right.get_yticklabels()]
                self.assertGreaterEqual(len(positions), 3 if K != 0.95 else 2)
                for y, label in zip(positions, labels):
                    # Where the tick is drawn, in the eccentricity axis' values.
                    shown = right.transData.transform((0.0, y))
                    e = ax.transData.inverted().transform(shown)[1]
                    self.assertLessEqual(e, math.sqrt(1.0 - K * K) + 1e-12)
                    i = math.degrees(math.acos(K / math.sqrt(1.0 - e * e)))
                    self.assertAlmostEqual(i, float(label), delta=1e-6, msg=f"tick {label} at e = {e}")
                plt.close(fig)


class Failures(PlotCase):
    def test_failures_in_one_line(self):
        with open(os.path.join(self.dir, "driftcurve.sal"), "w") as f:
            f.write("      0.   2.7691   0.0760\n")
        cases = [
            ("levelgrid_plot.py", ["absent.sal"], r"^levelgrid_plot: absent.sal: No such file or directory\n$"),
            ("driftcurve_plot.py", [], r"^driftcurve_plot: driftcurve.sal, line 1: expected a record of 131"),
            ("peaks_plot.py", [fixture("eccpeaks.sal"), "--run", "5"],
             r"^peaks_plot: .*eccpeaks.sal: there is no run 5; the file has 2\n$"),
            ("track_plot.py", [], r"^track_plot: name the file: the directory has no trkNNNN.dat"),
            ("properfreq_plot.py", [fixture("properfreq.sal"), "--run", "1", "--object", "99"],
             r"^properfreq_plot: .*properfreq.sal: .*properfreq.det has no terms of object 99 in its run 1\n$"),
            ("pullslope_plot.py", [fixture("pullslope.sal"), "--run", "3"],
             r"^pullslope_plot: .*pullslope.sal: there is no block 3; the file has 2\n$"),
        ]
        for command, args, message in cases:
            with self.subTest(command=command, args=args):
                r = plot(command, *args, cwd=self.dir)
                self.assertEqual(r.returncode, 1)
                self.assertNotIn("Traceback", r.stderr)
                self.assertRegex(r.stderr, message)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], *sys.argv[3:]], verbosity=1)
