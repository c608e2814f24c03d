#!/usr/bin/env python3
"""The Python readers (the package tools/suite_readers) on the small files in
tests/fixtures/tools, which the programs wrote (orbitas.sal is written by hand
to hold the free-form forms; trackcopy's copy of it is the reference), and on
copies of them with one line spoilt.

    tools_readers_test.py TOOLS_DIR FIXTURE_DIR [BIN_DIR]
"""
import math
import os
import subprocess
import sys
import tempfile
import unittest
import warnings

TOOLS, FIXTURES = sys.argv[1], sys.argv[2]
BIN = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else None
sys.path.insert(0, TOOLS)
import numpy as np  # noqa: E402
import suite_readers as sr  # noqa: E402


def fixture(name):
    return os.path.join(FIXTURES, name)


def quiet(reader, path):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", sr.FieldOverflowWarning)
        return reader(path)


class Spoilt:
    """A copy of a fixture with line `number` (from 1) replaced."""

    def __init__(self, name, number, text):
        self.dir = tempfile.TemporaryDirectory()
        self.path = os.path.join(self.dir.name, os.path.basename(name))
        with open(fixture(name)) as f:
            lines = f.read().split("\n")
        lines[number - 1] = text
        with open(self.path, "w") as f:
            f.write("\n".join(lines))

    def __enter__(self):
        return self.path

    def __exit__(self, *exc):
        self.dir.cleanup()


class Readers(unittest.TestCase):
    def test_track_runs_columns_and_asterisks(self):
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            runs = sr.read_track(fixture("trk0007.dat"))
        self.assertEqual(len(runs), 2)
        self.assertEqual([len(r) for r in runs], [3, 3])
        r = runs[0]
        self.assertEqual(r["object"].tolist(), [7, 7, 7])
        self.assertEqual(r["t"][1], 1000.0)
        self.assertTrue(math.isnan(r["t"][2]))          # 2e10 did not fit F14.3
        np.testing.assert_allclose(r["k"][0], 0.1 * math.cos(math.radians(10.0)), atol=1e-7)
        np.testing.assert_allclose(r["q"][0], 5.0 * math.cos(math.radians(350.0)), atol=1e-6)
        self.assertEqual(len(caught), 1)                 # one warning per file
        self.assertIn("line 4", str(caught[0].message))
        self.assertIn("'t'", str(caught[0].message))

    def test_peaks_appended_runs(self):
        runs = sr.read_peaks(fixture("eccpeaks.sal"))
        self.assertEqual(len(runs), 2)
        np.testing.assert_array_equal(runs[0], runs[1])
        r = runs[0]
        self.assertEqual(r["line"].tolist(), [1, 2])
        self.assertEqual(r["fx1e6"].tolist(), [768.00, 2327.35])
        self.assertAlmostEqual(r["frequency"][0], 768.00e-6)
        self.assertEqual(r["cce"][1], 0.1379)
        self.assertEqual(sr.read_file(fixture("incpeaks.sal"))[0]["amplitude"][1], 0.8574645)

    def test_peak_reports_with_infinite_widths(self):
        reports = sr.read_peak_reports(fixture("eccpeaks.det"))
        self.assertEqual([r.object for r in reports], [1, 2, 1, 2])
        one, two = reports[0], reports[1]
        self.assertEqual(one.nyquist, 5.00000000000000010e-3)
        self.assertEqual(one.lines["frequency"][0], 7.67997947246048607e-4)
        self.assertEqual(one.lines["cce"][1], 0.13790824402699789)
        self.assertEqual(len(two.lines), 0)
        self.assertEqual(two.line_width, math.inf)      # one epoch: "+Infinity"
        self.assertEqual(two.frequency_error, math.inf)

    def test_driftcurve_runs_nan_infinity_and_asterisks(self):
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            runs = sr.read_driftcurve(fixture("driftcurve.sal"))
        self.assertEqual([len(r) for r in runs], [4, 1, 3])
        self.assertEqual(runs[0]["t"].tolist(), [0.0, 100.0, 200.0, 300.0])
        self.assertEqual(runs[0]["R"][0], 0.587342e-07)
        self.assertEqual(runs[0]["dperi_dt"][3], 0.158125e-01)
        self.assertTrue(math.isnan(runs[1]["de_dt"][0]))
        self.assertEqual(runs[1]["dperi_dt"][0], math.inf)
        self.assertTrue(math.isnan(runs[2]["t"][2]))    # 1e7 years does not fit F8.0
        self.assertEqual(runs[2]["flag"].tolist(), [0, 0, 0])
        self.assertEqual(len(caught), 1)

    def test_pullslope_continuation_lines(self):
        runs = sr.read_pullslope(fixture("pullslope.sal"))
        self.assertEqual([len(r.planets) for r in runs], [10, 1])
        ten = runs[0]
        self.assertEqual(ten.planets["planet"].tolist(), list(range(1, 11)))
        self.assertEqual(ten.planets["R"][9], 0.131638e-12)       # on the continuation line
        self.assertEqual(ten.planets["dR_dP"][8], -0.604848e-20)
        self.assertEqual(ten.rates["dP_dt"], 0.160526e01)
        self.assertEqual(runs[1].planets["dR_di"][0], -0.365013e-08)
        self.assertEqual(runs[1].rates["de_dt"], -0.370656e-03)

    def test_levelgrid_grid_with_missing_values(self):
        runs = sr.read_levelgrid(fixture("levelgrid.sal"))
        self.assertEqual(len(runs), 2)
        full, cut = runs
        self.assertEqual(full.omega.tolist(), list(map(float, range(181))))
        self.assertEqual(full.e.tolist(), [0.0, 0.01, 0.02])
        self.assertEqual(full.R.shape, (181, 3))
        self.assertFalse(np.isnan(full.R).any())
        self.assertEqual(full.K, 1.0)
        self.assertEqual(full.R[1, 1], 0.19917841e-03)
        self.assertEqual(full.i[0, 0], 1.52)
        # The second run stopped after two lines of its tenth block.
        self.assertEqual(cut.R.shape, (10, 3))
        self.assertTrue(math.isnan(cut.R[9, 2]))
        self.assertEqual(np.isnan(cut.R).sum(), 1)

    def test_history_free_form_as_trackcopy_reads_it(self):
        h = sr.read_history(fixture("orbitas.sal"))
        self.assertEqual(h.epochs["t"].tolist(), [0.0, 1000.0, 2000.0, 3000.0])
        self.assertEqual(h.epochs["count"].tolist(), [3, 2, 0, 1])
        self.assertEqual(h.objects(), [1, 2, 3])
        two = h.object(2)
        self.assertEqual(two["e"].tolist(), [0.2, 0.1])  # split record; ",," keeps the value before
        self.assertEqual(two["M"].tolist(), [30.0, 31.0])
        three = h.object(3)
        self.assertEqual(three[0]["node"], 0.15)          # 3*1.5-1
        self.assertEqual(three[1]["M"], 31.0)             # "/" keeps the rest as it was
        if BIN:
            self.assert_same_as_trackcopy(h)

    def test_history_plain_blocks_read_as_the_general_reader_reads_them(self):
        plain = sr.read_history(fixture("peaks_history.sal"))
        self.assertEqual(len(plain.epochs), 80)
        self.assertEqual(plain.objects(), [1, 2])
        with Spoilt("peaks_history.sal", 1, "  historia de prueba") as path:
            with open(path) as f:
                text = f.read().split("\n")
            # A trailing ", x" after M sends every block through the general reader.
            text = text[:2] + [line + " , x" if len(line.split()) == 7 else line for line in text[2:]]
            with open(path, "w") as f:
                f.write("\n".join(text))
            general = sr.read_history(path)
        np.testing.assert_array_equal(plain.records, general.records)
        np.testing.assert_array_equal(plain.epochs, general.epochs)

    def assert_same_as_trackcopy(self, h):
        with tempfile.TemporaryDirectory() as d:
            with open(fixture("orbitas.sal"), "rb") as src, open(os.path.join(d, "orbitas.sal"), "wb") as dst:
                dst.write(src.read())
            for number in (1, 2):
                subprocess.run([os.path.join(BIN, "trackcopy")], cwd=d, input=f"{number}\n", text=True,
                               stdout=subprocess.DEVNULL, check=True)
                copy = sr.read_track(os.path.join(d, f"trk{number:04d}.dat"))[0]
                mine = h.object(number)
                for name in ("t", "a", "e", "i", "node", "argper", "M"):
                    np.testing.assert_allclose(copy[name], mine[name], atol=1e-6, err_msg=name)

    def test_reader_chosen_by_name(self):
        self.assertIs(sr.reader_for("/x/trk0123.dat"), sr.read_track)
        self.assertIs(sr.reader_for("incpeaks.det"), sr.read_peak_reports)
        self.assertIsNone(sr.reader_for("notes.txt"))
        with self.assertRaises(sr.SuiteFileError):
            sr.read_file("notes.txt")


class MalformedLines(unittest.TestCase):
    """Each reader names the file and the line of what the programs never write."""

    CASES = [
        ("trk0007.dat", sr.read_track, 3, "      1000.000    2.500000 0.11000x   5.10 349.00"),
        ("eccpeaks.sal", sr.read_peaks, 2, "     1     1        768.00  0.8620     0.0999987     abc.defghij"),
        ("eccpeaks.det", sr.read_peak_reports, 5, "  7.67997947246048607E-004  0.86197621254985413"),
        ("driftcurve.sal", sr.read_driftcurve, 2, "    100.   2.7691   0.0756"),
        ("pullslope.sal", sr.read_pullslope, 4, "             dR/dx     0.165437E-08"),
        ("levelgrid.sal", sr.read_levelgrid, 3, "  0.0    1.41   0.010   1.000   0.1991780?E-03"),
        ("orbitas.sal", sr.read_history, 11, "1 2.5 0.1 5.0 350.0 20.0 1x1.0"),
    ]

    def test_message_names_file_and_line(self):
        for name, reader, number, text in self.CASES:
            with self.subTest(file=name), Spoilt(name, number, text) as path:
                with self.assertRaises(sr.SuiteFileError) as ctx:
                    quiet(reader, path)
                self.assertEqual(ctx.exception.line, number)
                self.assertIn(f"{path}, line {number}:", str(ctx.exception))

    def test_history_ending_inside_a_block(self):
        with Spoilt("orbitas.sal", 15, "") as path:
            with open(path, "w") as f:
                f.write("h1\nh2\n0.0 2\n1 2.5 0.1 5.0 350.0 20.0 10.0\n")
            with self.assertRaisesRegex(sr.SuiteFileError, r"line 4: the file ends inside the block"):
                sr.read_history(path)

    def test_command_prints_the_message_without_traceback(self):
        with Spoilt("levelgrid.sal", 3, "  0.0    1.41   0.010") as path:
            r = subprocess.run([sys.executable, "-m", "suite_readers", path], capture_output=True, text=True,
                               env=dict(os.environ, PYTHONPATH=os.path.abspath(TOOLS)))
        self.assertEqual(r.returncode, 1)
        self.assertNotIn("Traceback", r.stderr)
        self.assertRegex(r.stderr, r"^suite_readers: .*levelgrid.sal, line 3: expected a record of 46 columns")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=1)
