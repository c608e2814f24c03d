#!/usr/bin/env python3
"""properfreq's proper elements and frequencies: proper e and sin i against
the mean semimajor axis, g and s against it with their uncertainties as
error bars, objects with a flag drawn apart (the flag bits of z for e and
g, those of ζ for i and s); and one object's terms of z and of ζ from
properfreq.det as stick spectra, amplitude against frequency in ″/yr with
its sign, each term named (free, g5, 2g6-g5, ...).

The last run of each file is drawn unless --run picks another; the terms
are read from the .det file beside the .sal (or --terms FILE), for the
object --object N (default: the first of the run).

    properfreq_plot.py [properfreq.sal [properfreq.png]] [--run N] [--object N] [--terms properfreq.det]
"""
import os
import sys

import plot_common  # first: it says so when numpy is missing
import numpy as np
import suite_readers

# The flag bits of z; those of zeta are 16 times these.
Z_BITS, ZETA_SHIFT = 0xF, 4


def proper_panel(ax, table, x, y, sigma, flags, ylabel, signal):
    """One scatter of y against x, error bars from sigma (or none), the
    objects with a flag bit set drawn as open red marks."""
    shown = np.isfinite(x) & np.isfinite(y)
    for chosen, style in ((shown & (flags == 0), dict(fmt="o", color="tab:blue", label="flag 0")),
                          (shown & (flags != 0), dict(fmt="o", mfc="none", color="tab:red",
                                                      label=f"a flag bit of {signal} set"))):
        if chosen.any():
            err = None if sigma is None else np.nan_to_num(sigma[chosen])
            ax.errorbar(x[chosen], y[chosen], yerr=err, ms=4, lw=0.8, capsize=2, **style)
    if shown.any():
        ax.legend(fontsize=7, loc="best")
    ax.set_ylabel(ylabel, fontsize=8)
    ax.set_xlabel("mean semimajor axis a (AU)", fontsize=8)
    ax.tick_params(labelsize=7)
    ax.grid(alpha=0.3)
    missing = int((~shown).sum())
    if missing:
        ax.text(0.01, 0.02, f"{missing} object(s) without a free term", transform=ax.transAxes,
                fontsize=7, color="0.35")


def term_panel(fig, ax, terms, signal, obj):
    """The terms of one signal of one object as a stick spectrum."""
    rows = terms[(terms["object"] == obj) & (terms["signal"] == signal)]
    unit = " (deg)" if signal == "zeta" else ""
    symbol = "ζ" if signal == "zeta" else "z"
    ax.axhline(0.0, color="0.6", lw=0.5)
    ax.axvline(0.0, color="0.6", lw=0.5)
    labels = []
    for r in rows:
        colour = "tab:green" if r["name"] == "free" else "0.45" if r["name"] == "-" else "tab:purple"
        ax.vlines(r["arcsec"], 0.0, r["amplitude"], colors=colour, lw=2.0)
        labels.append(ax.annotate(r["name"], (r["arcsec"], r["amplitude"]), textcoords="offset points",
                                  xytext=(3, 2), fontsize=7))
    if len(rows):
        ax.set_ylim(0.0, float(np.nanmax(rows["amplitude"])) * 1.3 or 1.0)
        span = float(np.nanmax(np.abs(rows["arcsec"]))) * 1.15 or 1.0
        ax.set_xlim(-span, span)
    else:
        ax.text(0.5, 0.5, "no terms", transform=ax.transAxes, ha="center", va="center")
    ax.set_xlabel("frequency (″/yr; negative: retrograde)", fontsize=8)
    ax.set_ylabel(f"amplitude{unit}", fontsize=8)
    ax.set_title(f"object {obj}: the {len(rows)} term{'' if len(rows) == 1 else 's'} of {symbol}", fontsize=9)
    ax.tick_params(labelsize=7)
    return labels


def draw(args, plt):
    runs = suite_readers.read_properfreq(args.input)
    table, number = plot_common.pick_run(runs, args.run)
    if len(table) == 0:
        raise plot_common.NothingToDraw(f"run {number} has no objects")
    terms_path = args.terms or os.path.splitext(args.input)[0] + ".det"
    terms = None
    if args.terms or os.path.exists(terms_path):
        term_runs = suite_readers.read_properfreq_terms(terms_path)
        terms, term_number = plot_common.pick_run(term_runs, args.run)
    rows = 3 if terms is not None else 2
    fig, axes = plt.subplots(rows, 2, figsize=(10.0, 3.1 * rows + 0.6))
    a = table["a"]
    z_flags = table["flag"] & Z_BITS
    zeta_flags = (table["flag"] >> ZETA_SHIFT) & Z_BITS
    proper_panel(axes[0, 0], table, a, table["e_p"], None, z_flags, "proper eccentricity e_p", "z")
    proper_panel(axes[0, 1], table, a, np.sin(np.radians(table["i_p"])), None, zeta_flags,
                 "sine of the proper inclination, sin i_p", "ζ")
    proper_panel(axes[1, 0], table, a, table["g"], table["sigma_g"], z_flags, "g (″/yr)", "z")
    proper_panel(axes[1, 1], table, a, table["s"], table["sigma_s"], zeta_flags, "s (″/yr)", "ζ")
    axes[1, 0].set_title("error bars: the stated uncertainties (often smaller than the marks)", fontsize=8)
    title = f"properfreq: {len(table)} objects" + (f", run {number} of {len(runs)}" if len(runs) > 1 else "")
    written_note = f"run {number} of {len(runs)} of {args.input}"
    if terms is not None:
        objects = list(dict.fromkeys(terms["object"].tolist()))
        # Default: the first object of the table (one without terms, such as
        # an object of too few records, gets empty panels saying so).
        obj = args.object if args.object is not None else int(table["object"][0])
        if args.object is not None and obj not in objects:
            raise plot_common.NothingToDraw(f"{terms_path} has no terms of object {obj}"
                                            f" in its run {term_number}")
        labels = term_panel(fig, axes[2, 0], terms, "z", obj)
        fig.canvas.draw()
        plot_common.keep_apart(fig, labels, within=axes[2, 0].get_window_extent())
        labels = term_panel(fig, axes[2, 1], terms, "zeta", obj)
        fig.canvas.draw()
        plot_common.keep_apart(fig, labels, within=axes[2, 1].get_window_extent())
        title += f"; terms of object {obj} from {os.path.basename(terms_path)}" + (
            f", run {term_number} of {len(term_runs)}" if len(term_runs) > 1 else "")
        written_note += f"; terms of object {obj}: run {term_number} of {len(term_runs)} of {terms_path}"
    fig.suptitle(title, fontsize=10)
    fig.tight_layout()
    return [(plot_common.save(fig, args.output, plt), written_note)]


def arguments(parser):
    plot_common.add_run_argument(parser)
    parser.add_argument("--object", type=int, default=None,
                        help="the object whose terms are drawn (default: the first of the run)")
    parser.add_argument("--terms", metavar="PROPERFREQ_DET",
                        help="the file of terms (default: the input's name with .det, when it exists)")


if __name__ == "__main__":
    sys.exit(plot_common.command(
        "Proper elements and frequencies of properfreq.sal, and one object's terms.",
        "properfreq.sal", draw, arguments))
