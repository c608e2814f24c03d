#!/usr/bin/env python3
"""The Python readers of properfreq's files (the package tools/suite_readers) on
tests/fixtures/tools/properfreq.{sal,det}, which properfreq wrote in two runs
(three objects of a generated history, then one object of two epochs), and on
copies with one line spoilt.

    tools_properfreq_readers_test.py TOOLS_DIR FIXTURE_DIR
"""
import math
import os
import sys
import tempfile
import unittest

TOOLS, FIXTURES = sys.argv[1], sys.argv[2]
sys.path.insert(0, TOOLS)
import suite_readers as sr  # noqa: E402


def fixture(name):
    return os.path.join(FIXTURES, name)


def spoilt(name, number, text):
    """A copy of a fixture with line `number` (from 1) replaced; returns (dir, path)."""
    d = tempfile.TemporaryDirectory()
    path = os.path.join(d.name, name)
    with open(fixture(name)) as f:
        lines = f.read().split("\n")
    lines[number - 1] = text
    with open(path, "w") as f:
        f.write("\n".join(lines))
    return d, path


class ProperfreqReaders(unittest.TestCase):
    def test_table_runs_columns_and_nan(self):
        runs = sr.read_file(fixture("properfreq.sal"))
        self.assertEqual([len(r) for r in runs], [3, 1])
        r = runs[0]
        self.assertEqual(r["object"].tolist(), [1, 2, 3])
        self.assertEqual(r["e_p"][0], 0.09398308)
        self.assertEqual(r["s"][2], -25.880248)
        self.assertEqual(r["sigma_g"][1], 0.6237e-04)
        self.assertEqual(r["n_zeta"].tolist(), [3, 3, 3])
        self.assertEqual(r["flag"].tolist(), [0, 0, 64])
        short = runs[1][0]
        self.assertEqual(short["object"], 9)
        self.assertTrue(math.isnan(short["g"]) and math.isnan(short["sigma_s"]))
        self.assertEqual(short["flag"], 8 | 8 << 4)

    def test_terms_signals_names_and_runs(self):
        runs = sr.read_properfreq_terms(fixture("properfreq.det"))
        self.assertEqual([len(r) for r in runs], [18, 0])
        r = runs[0]
        one = r[r["object"] == 1]
        self.assertEqual(one["signal"].tolist(), ["z"] * 3 + ["zeta"] * 3)
        self.assertEqual(one["term"].tolist(), [1, 2, 3, 1, 2, 3])
        self.assertEqual(sorted(one["name"].tolist()), sorted(["free", "g5", "g6", "free", "s6", "s4"]))
        free_z = one[(one["signal"] == "z") & (one["name"] == "free")][0]
        self.assertEqual(free_z["arcsec"], sr.read_properfreq(fixture("properfreq.sal"))[0]["g"][0])
        self.assertAlmostEqual(free_z["cycles"] * 1296000, free_z["arcsec"], places=5)
        self.assertTrue(0 <= free_z["phase"] < 360)

    def test_spoilt_lines_are_named(self):
        cases = [("properfreq.sal", 3, "           1    2.809506  0.0939830x", "line 3"),
                 ("properfreq.sal", 1, "           1    2.809506", "line 1"),
                 ("properfreq.det", 3, "           1      q    1", "line 3"),
                 ("properfreq.det", 4, "           1      z    1     52.895597", "line 4")]
        for name, number, text, where in cases:
            with self.subTest(name=name, line=number):
                d, path = spoilt(name, number, text)
                with d:
                    with self.assertRaises(sr.SuiteFileError) as caught:
                        sr.read_file(path)
                    self.assertIn(where, str(caught.exception))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
