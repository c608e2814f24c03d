#!/usr/bin/env python3
"""Level map of levelgrid.sal: filled contours of the averaged disturbing
function over (argument of perihelion, eccentricity) at the run's Kozai
constant K = sqrt(1 - e^2) cos i, the inclination on the right-hand axis,
the eccentricities that K forbids shaded. The colour levels are quantiles of
the map's values (each band covers about as many grid points), not equal
steps. A driftcurve path drawn over the map keeps its own K, which need not
stay the map's: the legend gives the range it spans.

The last run of the file is drawn, into the image named (default
levelgrid.png); --run N draws run N there instead; --run all draws every
run, one image per run, named after the run (levelgrid-run1.png, ...).

    levelgrid_plot.py [levelgrid.sal [levelgrid.png]] [--run N|all] [--track driftcurve.sal]
"""
import argparse
import math
import os
import sys

import plot_common  # first: it says so when numpy is missing
import numpy as np
import suite_readers


def e_to_i(K, e):
    """The inclination (degrees) that the Kozai constant K gives at eccentricity
    e: i = acos(K / sqrt(1 - e^2)); NaN beyond the eccentricities K allows."""
    e = np.asarray(e, dtype=float)
    with np.errstate(divide="ignore", invalid="ignore"):
        c = K / np.sqrt(1.0 - e * e)
        return np.where(np.abs(c) <= 1.0, np.degrees(np.arccos(np.clip(c, -1.0, 1.0))), np.nan)


def i_to_e(K, i):
    """The eccentricity at which K gives inclination i (degrees), the inverse
    of e_to_i on the inclinations K reaches; NaN elsewhere."""
    c = np.cos(np.radians(np.asarray(i, dtype=float)))
    with np.errstate(divide="ignore", invalid="ignore"):
        r = K / c
        return np.where((r >= 0.0) & (r <= 1.0), np.sqrt(np.maximum(0.0, 1.0 - r * r)), np.nan)


def inclination_ticks(K, e_allowed, top):
    """Positions on the e axis and labels of whole multiples of 5 degrees of i
    inside the eccentricities K allows, kept apart on the axis. The right-hand
    axis shares the e scale and carries these as fixed ticks: i(e) ends at the
    largest allowed e, so no function of the whole axis maps e to i."""
    if abs(K) < 1e-12:
        return [top / 2.0], ["90"]        # K = 0: every e has i = 90 degrees
    ticks, labels, last = [], [], -1.0
    candidates = [(float(i_to_e(K, i)), i) for i in np.arange(0.0, 181.0, 5.0)]
    for e, i in sorted(c for c in candidates if np.isfinite(c[0])):
        if e <= min(e_allowed, top) and e - last >= 0.045 * top:
            ticks.append(e)
            labels.append(f"{i:g}")
            last = e
    return ticks, labels


def track_label(track, K):
    """The legend of a driftcurve path: where it comes from and the range of
    its own Kozai constant, with a warning when that leaves the map's."""
    name, number, count, run = track
    k = np.sqrt(1.0 - run["e"] ** 2) * np.cos(np.radians(run["i"]))
    label = f"path in {name}, run {number} of {count} (ω mod 180°)"
    label += f"\nits K: {np.nanmin(k):.3f} to {np.nanmax(k):.3f}"
    # The map's K is printed to three decimals.
    if np.nanmax(np.abs(k - K)) > 0.0015:
        label += f", not the map's {K:.3f}:\nthe path need not follow these levels"
    return label


def draw_grid(plt, grid, title, track=None):
    """One map; track: (file name, run number, run count, run) of a driftcurve path."""
    fig, ax = plt.subplots(figsize=(7.2, 5.0))
    e_allowed = math.sqrt(max(0.0, 1.0 - grid.K * grid.K))
    R = np.ma.masked_invalid(grid.R.T)          # rows e, columns omega
    if grid.R.shape[0] >= 2 and grid.R.shape[1] >= 2:
        # Levels at quantiles of the values: the map's structure shows even
        # where the function varies little (a libration island at moderate e)
        # beside steep rises near the forbidden eccentricities.
        values = grid.R[np.isfinite(grid.R)]
        levels = np.unique(np.quantile(values, np.linspace(0.0, 1.0, 25)))
        if len(levels) < 3:
            levels = 12
        filled = ax.contourf(grid.omega, grid.e, R, levels=levels, cmap="viridis")
        ax.contour(grid.omega, grid.e, R, levels=filled.levels, colors="k", linewidths=0.4, alpha=0.6)
        bar = fig.colorbar(filled, ax=ax, pad=0.12)
    else:
        points = ax.scatter(np.repeat(grid.omega, len(grid.e)), np.tile(grid.e, len(grid.omega)),
                            c=grid.R.ravel(), cmap="viridis")
        bar = fig.colorbar(points, ax=ax, pad=0.12)
    bar.set_label("R = Σ m⟨1/Δ⟩  (solar masses / AU)\ncolour levels at quantiles of R, not equal steps")
    bar.formatter.set_powerlimits((-3, 3))
    bar.update_ticks()
    top = min(0.99, max(e_allowed * 1.08, float(np.nanmax(grid.e)) + 0.02))
    if e_allowed < top:
        ax.axhspan(e_allowed, top, color="0.85", zorder=0.5, hatch="//", ec="0.6", lw=0)
        ax.text(90, (e_allowed + top) / 2, "forbidden by K", ha="center", va="center", color="0.35")
    if track is not None:
        # The averaged function repeats with period 180 degrees in omega.
        run = track[3]
        w = (run["peri"] - run["node"]) % 180.0
        jumps = np.abs(np.diff(w, prepend=w[:1])) > 90.0
        ax.plot(np.where(jumps, np.nan, w), run["e"], color="tab:red", lw=1.2,
                label=track_label(track, grid.K))
        ax.legend(loc="lower right", fontsize=7)
    ax.set_xlim(float(grid.omega.min()), float(grid.omega.max()))
    ax.set_ylim(0.0, top)
    ax.set_xticks(np.arange(0, 181, 30))
    ax.set_xlabel("argument of perihelion ω (degrees)")
    ax.set_ylabel("eccentricity e")
    right = ax.secondary_yaxis("right", functions=(lambda e: e, lambda e: e))
    right.set_ylabel("inclination i (degrees) at the map's K")
    right.set_yticks(*inclination_ticks(grid.K, e_allowed, top))
    ax.set_title(title)
    return fig


def draw(args, plt):
    runs = suite_readers.read_levelgrid(args.input)
    if not runs:
        raise plot_common.NothingToDraw("no grid lines in the file")
    track = None
    if args.track:
        paths = suite_readers.read_driftcurve(args.track)
        run, number = plot_common.pick_run(paths, 0, "driftcurve run")
        track = (os.path.basename(args.track), number, len(paths), run)
    if args.run == "all":
        chosen = list(zip(runs, range(1, len(runs) + 1)))
    else:
        chosen = [plot_common.pick_run(runs, int(args.run))]
    written = []
    for grid, number in chosen:
        title = f"levelgrid: K = {grid.K:.3f}" + (f", run {number} of {len(runs)}" if len(runs) > 1 else "")
        fig = draw_grid(plt, grid, title, track)
        path = args.output if args.run != "all" else plot_common.run_named(args.output, number)
        written.append((plot_common.save(fig, path, plt), f"run {number} of {len(runs)} of {args.input}"))
    return written


def run_choice(text):
    if text == "all" or text.isdigit():
        return text
    raise argparse.ArgumentTypeError("a run number from 1, or all")


def arguments(parser):
    parser.add_argument("--run", type=run_choice, default="0",
                        help="which run of the file to draw, from 1 (default: the last), "
                             "or all: one image per run, NAME-run1.png, NAME-run2.png, ...")
    parser.add_argument("--track", metavar="DRIFTCURVE_SAL",
                        help="also draw the (ω, e) path of the last run of a driftcurve.sal")


if __name__ == "__main__":
    sys.exit(plot_common.command(
        "Level map of levelgrid.sal over (argument of perihelion, eccentricity).",
        "levelgrid.sal", draw, arguments))
