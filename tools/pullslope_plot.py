#!/usr/bin/env python3
"""The secular rates of pullslope.sal planet by planet: de/dt, di/dt, dN/dt
and dP/dt (per Julian century; the angles also in ″/yr) that each planet's
slopes give, beside the totals of the file, and each planet's Rsec.

The file gives the slopes per planet but the rates only for their sums.
Lagrange's equations make each rate a fixed combination of the sums,
    de/dt = c_eP S_P,   di/dt = c_iP S_P - c_N S_N,   dN/dt = c_N S_i,
    dP/dt = c_Pe S_e - c_iP S_i,
whose coefficients depend on the body alone (a, e, i and the central mass),
so the totals and the sums of the slopes fix them, and each planet's rates
are the same combinations of its own slopes. They are good to the six
digits the file prints, less where a sum nearly cancels; a coefficient
whose sum is zero (no planet pulls that way) cannot be recovered and its
rates are not drawn.

The last block of the file is drawn unless --run picks another.

    pullslope_plot.py [pullslope.sal [pullslope.png]] [--run N]
"""
import sys

import plot_common  # first: it says so when numpy is missing
import numpy as np
import suite_readers

RATES = [("de_dt", "de/dt (per century)"), ("di_dt", "di/dt (° per century)"),
         ("dN_dt", "dN/dt (° per century)"), ("dP_dt", "dP/dt (° per century)")]
# Degrees per Julian century in seconds of arc per year.
ARCSEC_PER_YEAR = 3600.0 / 100.0


def planet_rates(run):
    """Each planet's share of the four rates of a PullslopeRun (a structured
    array with the columns of run.rates, one row per planet), and the
    coefficients recovered from the totals (NaN where a sum is zero)."""
    p = run.planets
    S = {k: float(np.sum(p[k])) for k in ("dR_de", "dR_di", "dR_dN", "dR_dP")}
    total = run.rates

    def ratio(x, y):
        return x / y if y != 0.0 else np.nan

    c = {}
    c["eP"] = ratio(float(total["de_dt"]), S["dR_dP"])
    c["N"] = ratio(float(total["dN_dt"]), S["dR_di"])
    c["iP"] = ratio(float(total["di_dt"]) + c["N"] * S["dR_dN"], S["dR_dP"])
    c["Pe"] = ratio(float(total["dP_dt"]) + c["iP"] * S["dR_di"], S["dR_de"])
    shares = np.zeros(len(p), dtype=total.dtype)
    shares["de_dt"] = c["eP"] * p["dR_dP"]
    shares["di_dt"] = c["iP"] * p["dR_dP"] - c["N"] * p["dR_dN"]
    shares["dN_dt"] = c["N"] * p["dR_di"]
    shares["dP_dt"] = c["Pe"] * p["dR_de"] - c["iP"] * p["dR_di"]
    return shares, c


def draw(args, plt):
    runs = suite_readers.read_pullslope(args.input)
    run, number = plot_common.pick_run(runs, args.run, "block")
    if len(run.planets) == 0:
        raise plot_common.NothingToDraw(f"block {number} has no planets")
    shares, _ = planet_rates(run)
    n = len(run.planets)
    names = [f"planet {k}" for k in run.planets["planet"]] + ["total"]
    y = np.arange(n + 1)[::-1]
    fig, axes = plt.subplots(1, 5, figsize=(13.0, 1.0 + 0.42 * (n + 1) + 1.2), sharey=True)
    rsec = run.planets["R"]
    axes[0].barh(y[:-1], rsec, color="0.5")
    axes[0].set_xscale("log" if np.all(rsec > 0) else "linear")
    axes[0].set_xlabel("Rsec (AU²/day²)", fontsize=8)
    axes[0].set_yticks(y)
    axes[0].set_yticklabels(names, fontsize=8)
    for ax, (name, title) in zip(axes[1:], RATES):
        values = np.append(shares[name], float(run.rates[name]))
        colours = ["tab:blue" if v >= 0 else "tab:red" for v in values[:-1]] + ["k"]
        ax.barh(y, np.nan_to_num(values), color=colours)
        ax.axvline(0.0, color="0.4", lw=0.6)
        ax.set_xlabel(title, fontsize=8)
        ax.tick_params(labelsize=7)
        ax.ticklabel_format(axis="x", style="sci", scilimits=(-2, 3))
        if np.isnan(values[:-1]).all():
            ax.text(0.5, 0.5, "not recoverable:\nthat sum is zero", transform=ax.transAxes,
                    ha="center", va="center", fontsize=8, color="0.35")
        if name != "de_dt":
            top = ax.secondary_xaxis("top", functions=(lambda v: v * ARCSEC_PER_YEAR,
                                                       lambda v: v / ARCSEC_PER_YEAR))
            top.set_xlabel("″/yr", fontsize=7)
            top.tick_params(labelsize=7)
    for ax in axes:
        ax.grid(axis="x", alpha=0.3)
    runs_note = f", block {number} of {len(runs)}" if len(runs) > 1 else ""
    fig.suptitle(f"pullslope: Rsec and the secular rates planet by planet{runs_note}\n"
                 "(each planet's share through the coefficients that the totals fix; total in black)",
                 fontsize=10)
    fig.tight_layout()
    return [(plot_common.save(fig, args.output, plt), f"block {number} of {len(runs)} of {args.input}")]


def arguments(parser):
    plot_common.add_run_argument(parser, "block")


if __name__ == "__main__":
    sys.exit(plot_common.command(
        "The secular rates of pullslope.sal planet by planet.",
        "pullslope.sal", draw, arguments))
