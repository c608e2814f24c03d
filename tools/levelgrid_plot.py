#!/usr/bin/env python3
"""Level map of levelgrid.sal: filled contours of the averaged disturbing
function over (argument of perihelion, eccentricity) at the run's Kozai
constant K = sqrt(1 - e^2) cos i, the inclination on the right-hand axis,
the eccentricities that K forbids shaded. One figure per run of the file.

    levelgrid_plot.py [levelgrid.sal [levelgrid.png]] [--run N] [--track driftcurve.sal]
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
import plot_common  # noqa: E402  (first: it says so when numpy is missing)
import numpy as np  # noqa: E402
import suite_readers  # noqa: E402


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


def draw_grid(plt, grid, title, track=None):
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
    bar.set_label("R = Σ m⟨1/Δ⟩  (solar masses / AU)")
    bar.formatter.set_powerlimits((-3, 3))
    bar.update_ticks()
    top = min(0.99, max(e_allowed * 1.08, float(np.nanmax(grid.e)) + 0.02))
    if e_allowed < top:
        ax.axhspan(e_allowed, top, color="0.85", zorder=0.5, hatch="//", ec="0.6", lw=0)
        ax.text(90, (e_allowed + top) / 2, "forbidden by K", ha="center", va="center", color="0.35")
    if track is not None:
        # The averaged function repeats with period 180 degrees in omega.
        w = (track["peri"] - track["node"]) % 180.0
        jumps = np.abs(np.diff(w, prepend=w[:1])) > 90.0
        ax.plot(np.where(jumps, np.nan, w), track["e"], color="tab:red", lw=1.2,
                label="path in driftcurve.sal (ω mod 180°)")
        ax.legend(loc="lower right", fontsize=8)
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
        track = plot_common.pick_run(suite_readers.read_driftcurve(args.track), 0)[0]
    chosen = [plot_common.pick_run(runs, args.run)] if args.run else list(zip(runs, range(1, len(runs) + 1)))
    written = []
    for k, (grid, number) in enumerate(chosen, 1):
        title = f"levelgrid: K = {grid.K:.3f}" + (f", run {number} of {len(runs)}" if len(runs) > 1 else "")
        fig = draw_grid(plt, grid, title, track)
        written.append(plot_common.save(fig, plot_common.numbered(args.output, k, len(chosen)), plt))
    return written


def arguments(parser):
    plot_common.add_run_argument(parser)
    parser.add_argument("--track", metavar="DRIFTCURVE_SAL",
                        help="also draw the (ω, e) path of the last run of a driftcurve.sal")


if __name__ == "__main__":
    sys.exit(plot_common.command(
        "Level map of levelgrid.sal over (argument of perihelion, eccentricity).",
        "levelgrid.sal", draw, arguments))
