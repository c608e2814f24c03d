#!/usr/bin/env python3
"""The evolution in driftcurve.sal against time in five panels: e, i, the
longitude of the node N, the longitude of perihelion ϖ (the file's P) and
the argument of perihelion ω = ϖ − N (the angle that librates in a Kozai
resonance), the steps with a close approach (flag > 0) marked. Every run of
the file is drawn, the last one on top, each named in the legend with its
step count and step.

    driftcurve_plot.py [driftcurve.sal [driftcurve.png]] [--run N]
"""
import sys

import plot_common  # first: it says so when numpy is missing
import numpy as np
import suite_readers

ANGLES = ("node", "peri", "argper")
PANELS = [("e", "eccentricity e"), ("i", "inclination i (deg)"),
          ("node", "node N (deg)"), ("peri", "long. of perihelion\nϖ = P (deg)"),
          ("argper", "arg. of perihelion\nω = ϖ − N (deg)")]


def time_scale(span):
    for scale, unit in ((1e9, "Gyr"), (1e6, "Myr"), (1e3, "kyr")):
        if span >= 10 * scale:
            return scale, unit
    return 1.0, "years"


def values(run, name):
    """A panel's values; the argument of perihelion is formed from P and N."""
    if name == "argper":
        return (run["peri"] - run["node"]) % 360.0
    return run[name].copy()


def run_label(run, number, count):
    """What the legend says of one run: its number, steps and step."""
    steps = f"{len(run)} line{'' if len(run) == 1 else 's'}"
    if len(run) > 1:
        steps += f", dt = {run['t'][1] - run['t'][0]:g} yr"
    return f"run {number} of {count}: {steps}"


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
    fig, axes = plt.subplots(len(PANELS), 1, figsize=(7.5, 9.5), sharex=True)
    flagged = False
    for run, number in chosen:
        t = run["t"] / scale
        label = run_label(run, number, len(runs)) if len(runs) > 1 else None
        for ax, (name, title) in zip(axes, PANELS):
            y = values(run, name)
            shown = y.copy()
            if name in ANGLES:
                # No line across a wrap from 360 to 0 degrees.
                shown[1:][np.abs(np.diff(y)) > 180.0] = np.nan
            lines = ax.plot(t, shown, lw=1.0, label=label if ax is axes[0] else None)
            close = run["flag"] > 0
            if close.any():
                flagged = True
                planets = ", ".join(str(p) for p in sorted(set(run["flag"][close].tolist())))
                ax.plot(t[close], y[close], "v", ms=5, color="tab:red",
                        label=f"close approach (planet {planets})" if ax is axes[0] else None)
            if name in ANGLES:
                ax.set_ylim(0, 360)
                ax.set_yticks(range(0, 361, 90))
            lines[0].set_zorder(2 + number)
    for ax, (name, title) in zip(axes, PANELS):
        ax.set_ylabel(title, fontsize=9)
        ax.grid(alpha=0.3)
    axes[-1].set_xlabel(f"time t ({unit})")
    if len(runs) > 1 or flagged:
        axes[0].legend(fontsize=7, loc="best")
    if len(chosen) == 1:
        run, number = chosen[0]
        what = f"a = {run['a'][0]:.4f} AU, {len(run)} lines" if len(run) else "an empty run"
        if len(runs) > 1:
            what += f" (run {number} of {len(runs)})"
    else:
        what = f"all {len(runs)} runs of the file"
    axes[0].set_title(f"driftcurve: {what}" + (", ▼ inside a planet's Hill radius" if flagged else ""))
    drawn = (f"run {chosen[0][1]} of {len(runs)}" if len(chosen) == 1 else f"all {len(runs)} runs")
    return [(plot_common.save(fig, args.output, plt), f"{drawn} of {args.input}")]


if __name__ == "__main__":
    sys.exit(plot_common.command(
        "e, i, node, longitude and argument of perihelion of driftcurve.sal against time.",
        "driftcurve.sal", draw, plot_common.add_run_argument))
