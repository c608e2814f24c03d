#!/usr/bin/env python3
"""One object's elements from trackcopy's trkNNNN.dat: e and i against time,
and the planes of the eccentricity vector (k, h) and of the inclination
vector (q, p), the start marked.

    track_plot.py [trkNNNN.dat [trkNNNN.png]] [--run N]

Without a file name it takes the one trk*.dat of the current directory.
"""
import glob
import os
import sys

import plot_common  # first: it says so when numpy is missing
import numpy as np
import suite_readers


def draw(args, plt):
    if args.input is None:
        found = sorted(glob.glob("trk[0-9][0-9][0-9][0-9].dat"))
        if len(found) != 1:
            raise plot_common.NothingToDraw("name the file: the directory has " +
                                            (", ".join(found) if found else "no trkNNNN.dat"))
        args.input = found[0]
        if args.output is None:
            args.output = os.path.splitext(found[0])[0] + ".png"
    runs = suite_readers.read_track(args.input)
    run, number = plot_common.pick_run(runs, args.run)
    if len(run) == 0:
        raise plot_common.NothingToDraw(f"run {number} has no records (the object is not in the first epoch)")
    obj = int(run["object"][0])
    fig = plt.figure(figsize=(9.0, 7.0))
    grid = fig.add_gridspec(2, 2, height_ratios=[1, 1.35])
    ax_e = fig.add_subplot(grid[0, 0])
    ax_i = fig.add_subplot(grid[0, 1])
    ax_kh = fig.add_subplot(grid[1, 0])
    ax_qp = fig.add_subplot(grid[1, 1])
    t = run["t"]
    for ax, name, label in ((ax_e, "e", "eccentricity e"), (ax_i, "i", "inclination i (deg)")):
        ax.plot(t, run[name], lw=0.9)
        ax.set_xlabel("time t (history's unit)")
        ax.set_ylabel(label)
        ax.grid(alpha=0.3)
    for ax, x, y, xl, yl in ((ax_kh, "k", "h", "k = e cos ϖ", "h = e sin ϖ"),
                             (ax_qp, "q", "p", "q = i cos Ω (deg)", "p = i sin Ω (deg)")):
        ax.plot(run[x], run[y], lw=0.6, color="tab:blue")
        ax.plot(run[x][:1], run[y][:1], "o", color="tab:green", label="first record")
        ax.axhline(0, color="0.6", lw=0.5)
        ax.axvline(0, color="0.6", lw=0.5)
        ax.set_aspect("equal", adjustable="datalim")
        ax.set_xlabel(xl)
        ax.set_ylabel(yl)
        ax.grid(alpha=0.3)
    ax_kh.legend(fontsize=8, loc="upper right")
    runs_note = f", run {number} of {len(runs)}" if len(runs) > 1 else ""
    fig.suptitle(f"trackcopy: object {obj}, a = {np.nanmean(run['a']):.4f} AU, {len(run)} records{runs_note}")
    fig.tight_layout()
    return [(plot_common.save(fig, args.output, plt), f"run {number} of {len(runs)} of {args.input}")]


if __name__ == "__main__":
    sys.exit(plot_common.command(
        "One object's e, i, (k, h) and (q, p) from a trkNNNN.dat of trackcopy.",
        None, draw, plot_common.add_run_argument))
