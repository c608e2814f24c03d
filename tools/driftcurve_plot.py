#!/usr/bin/env python3
"""The evolution in driftcurve.sal: e, i, node and longitude of perihelion
against time in four panels, the steps with a close approach (flag > 0)
marked. Every run of the file is drawn, the last one on top.

    driftcurve_plot.py [driftcurve.sal [driftcurve.png]] [--run N]
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
import plot_common  # noqa: E402  (first: it says so when numpy is missing)
import numpy as np  # noqa: E402
import suite_readers  # noqa: E402

PANELS = [("e", "eccentricity e"), ("i", "inclination i (deg)"),
          ("node", "node N (deg)"), ("peri", "perihelion P (deg)")]


def time_scale(span):
    for scale, unit in ((1e9, "Gyr"), (1e6, "Myr"), (1e3, "kyr")):
        if span >= 10 * scale:
            return scale, unit
    return 1.0, "years"


def draw(args, plt):
    runs = suite_readers.read_driftcurve(args.input)
    if args.run:
        chosen = [plot_common.pick_run(runs, args.run)]
    else:
        if not runs:
            raise plot_common.NothingToDraw("no lines in the file")
        chosen = list(zip(runs, range(1, len(runs) + 1)))
    span = max(float(np.nanmax(np.abs(r["t"]))) if len(r) else 0.0 for r, _ in chosen)
    scale, unit = time_scale(span)
    fig, axes = plt.subplots(4, 1, figsize=(7.5, 8.0), sharex=True)
    flagged = False
    for run, number in chosen:
        t = run["t"] / scale
        label = f"run {number}" if len(chosen) > 1 else None
        for ax, (name, title) in zip(axes, PANELS):
            y = run[name].copy()
            if name in ("node", "peri"):
                # No line across a wrap from 360 to 0 degrees.
                y[1:][np.abs(np.diff(y)) > 180.0] = np.nan
            lines = ax.plot(t, y, lw=1.0, label=label)
            close = run["flag"] > 0
            if close.any():
                flagged = True
                planets = ", ".join(str(p) for p in sorted(set(run["flag"][close].tolist())))
                ax.plot(t[close], run[name][close], "v", ms=5, color="tab:red",
                        label=f"close approach (planet {planets})" if ax is axes[0] else None)
            if name in ("node", "peri"):
                ax.set_ylim(0, 360)
                ax.set_yticks(range(0, 361, 90))
            lines[0].set_zorder(2 + number)
    for ax, (name, title) in zip(axes, PANELS):
        ax.set_ylabel(title)
        ax.grid(alpha=0.3)
    axes[-1].set_xlabel(f"time t ({unit})")
    if len(chosen) > 1 or flagged:
        axes[0].legend(fontsize=8, loc="best")
    last = chosen[-1][0]
    axes[0].set_title(f"driftcurve: a = {last['a'][0]:.4f} AU, {len(last)} steps"
                      + (", ▼ inside a planet's Hill radius" if flagged else ""))
    return [plot_common.save(fig, args.output, plt)]


if __name__ == "__main__":
    sys.exit(plot_common.command(
        "e, i, node and perihelion of driftcurve.sal against time.",
        "driftcurve.sal", draw, plot_common.add_run_argument))
