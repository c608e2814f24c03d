#!/usr/bin/env python3
"""The spectral lines of eccpeaks.sal or incpeaks.sal: per object a stick
spectrum, amplitude against frequency, coloured by CCE, with seconds of arc
per year on the top axis (for a history in years) and the periods of the
strongest lines in their labels, kept from overlapping; and an overview of
every object's strongest line, frequency against object. A fit of p alone
cannot tell the sense of rotation of the node, so incpeaks' frequencies are
|s|, and the axes say so.

    peaks_plot.py [eccpeaks.sal [eccpeaks.png]] [--run N] [--objects N] [--labels N]
"""
import math
import os
import sys

import plot_common  # first: it says so when numpy is missing
import numpy as np
import suite_readers

ARCSEC = plot_common.ARCSEC_PER_CYCLE


def to_arcsec(f):
    return np.asarray(f) * ARCSEC


def from_arcsec(s):
    return np.asarray(s) / ARCSEC


def stick_boxes(ax, lines):
    """The sticks of a spectrum as boxes in display pixels (a label must not
    cross one)."""
    from matplotlib.transforms import Bbox
    boxes = []
    for f, a in zip(lines["frequency"], lines["amplitude"]):
        if np.isfinite(f) and np.isfinite(a):
            (x0, y0), (x1, y1) = ax.transData.transform([(f, 0.0), (f, a)])
            boxes.append(Bbox([[x0 - 1.5, y0], [x1 + 1.5, y1]]))
    return boxes


def draw(args, plt):
    from matplotlib import cm, colors

    runs = suite_readers.read_peaks(args.input)
    run, number = plot_common.pick_run(runs, args.run)
    if len(run) == 0:
        raise plot_common.NothingToDraw(f"run {number} has no lines")
    kind = "incpeaks" if "incpeaks" in os.path.basename(args.input) else "eccpeaks"
    unit = "deg" if kind == "incpeaks" else ""
    # What the ″/yr axis shows: for the node's regression (s < 0) its size.
    rate = "|s|, ″/yr" if kind == "incpeaks" else "″/yr"
    objects = list(dict.fromkeys(run["object"].tolist()))
    shown = objects[:args.objects]
    columns = 2 if len(shown) > 1 else 1
    rows = math.ceil(len(shown) / columns) + 1
    fig = plt.figure(figsize=(10.0, 2.6 * rows + 0.6))
    grid = fig.add_gridspec(rows, columns, hspace=0.9, wspace=0.25)
    norm = colors.Normalize(0.0, 1.0)
    # plasma reversed without its palest end, so that weak lines stay visible.
    cmap = colors.LinearSegmentedColormap.from_list("cce", plt.get_cmap("plasma_r")(np.linspace(0.18, 1.0, 256)))
    fmax = float(np.nanmax(run["frequency"])) * 1.1 or 1.0
    label_sets = []
    for k, obj in enumerate(shown):
        ax = fig.add_subplot(grid[k // columns, k % columns])
        lines = run[run["object"] == obj]
        ax.vlines(lines["frequency"], 0.0, lines["amplitude"], colors=cmap(norm(lines["cce"])), lw=2.2)
        ax.plot(lines["frequency"], lines["amplitude"], "o", ms=3, color="0.25")
        strongest = np.argsort(-np.nan_to_num(lines["amplitude"]))[:args.labels]
        labels = []
        for j in strongest:
            f, a = lines["frequency"][j], lines["amplitude"][j]
            value = f"|s| = {f * ARCSEC:.2f}″/yr" if kind == "incpeaks" else f"{f * ARCSEC:.2f}″/yr"
            labels.append(ax.annotate(f"{plot_common.period_text(f)}\n{value}", (f, a),
                                      textcoords="offset points", xytext=(3, 2), fontsize=7))
        label_sets.append((ax, labels, lines))
        ax.set_xlim(0.0, fmax)
        ax.set_ylim(0.0, float(np.nanmax(lines["amplitude"])) * 1.45 or 1.0)
        ax.set_title(f"object {obj}: {len(lines)} lines", fontsize=9)
        ax.set_ylabel(f"amplitude{' (deg)' if unit else ''}", fontsize=8)
        ax.set_xlabel("frequency (cycles per time unit)", fontsize=8)
        ax.tick_params(labelsize=7)
        top = ax.secondary_xaxis("top", functions=(to_arcsec, from_arcsec))
        top.set_xlabel(f"{rate} (history in years)", fontsize=7)
        top.tick_params(labelsize=7)
    # Overview: every object's strongest line.
    ax = fig.add_subplot(grid[rows - 1, :])
    best = []
    for obj in objects:
        lines = run[run["object"] == obj]
        j = int(np.nanargmax(lines["amplitude"]))
        best.append((obj, lines["frequency"][j], lines["amplitude"][j], lines["cce"][j]))
    best = np.array(best)
    points = ax.scatter(best[:, 0], best[:, 1], c=best[:, 3], cmap=cmap, norm=norm, s=25, edgecolors="0.3")
    ax.set_xlabel("object")
    ax.set_ylabel("frequency of the strongest line", fontsize=8)
    ax.set_title(f"strongest line of each of the {len(objects)} objects", fontsize=9)
    right = ax.secondary_yaxis("right", functions=(to_arcsec, from_arcsec))
    right.set_ylabel(rate, fontsize=8)
    if len(objects) <= 30:
        ax.set_xticks(objects)
    fig.colorbar(cm.ScalarMappable(norm=norm, cmap=cmap), ax=fig.axes, shrink=0.6, label="CCE")
    more = f" (the first {len(shown)} of {len(objects)} objects)" if len(shown) < len(objects) else ""
    runs_note = f", run {number} of {len(runs)}" if len(runs) > 1 else ""
    fig.suptitle(f"{kind}: lines of {'p = i sin Ω' if kind == 'incpeaks' else 'h = e sin ϖ'}"
                 f"{more}{runs_note}")
    fig.canvas.draw()
    for ax, labels, lines in label_sets:
        plot_common.keep_apart(fig, labels, stick_boxes(ax, lines), ax.get_window_extent())
    return [(plot_common.save(fig, args.output, plt), f"run {number} of {len(runs)} of {args.input}")]


def arguments(parser):
    plot_common.add_run_argument(parser)
    parser.add_argument("--objects", type=int, default=12, help="stick spectra of at most N objects (default 12)")
    parser.add_argument("--labels", type=int, default=3, help="label the periods of the N strongest lines (default 3)")


if __name__ == "__main__":
    sys.exit(plot_common.command(
        "Stick spectra of the lines in eccpeaks.sal or incpeaks.sal.",
        "eccpeaks.sal", draw, arguments))
