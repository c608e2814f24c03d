"""What the plot commands share: the command line (input file, output image,
the run to draw), matplotlib without a display, and errors as one line on
standard error instead of a traceback.

An output name ending in .pdf (or .svg) gives that format; anything else PNG.
"""
import argparse
import os
import sys
import warnings

PROGRAM = os.path.splitext(os.path.basename(sys.argv[0]))[0] or "plot"

try:
    import numpy  # noqa: F401
except ImportError:
    sys.exit(f"{PROGRAM}: numpy is not installed for {sys.executable} "
             "(Debian: python3-numpy, for /usr/bin/python3; run the command with that python3)")

import suite_readers  # noqa: E402  (after the numpy check)

# Seconds of arc per year in one cycle per year.
ARCSEC_PER_CYCLE = 1296000.0


def command(description, default_input, draw, add_arguments=None):
    """Parses the command line and calls draw(args, plt); returns the exit status."""
    name = PROGRAM
    parser = argparse.ArgumentParser(prog=name, description=description)
    parser.add_argument("input", nargs="?", default=default_input,
                        help=f"the file to read (default: {default_input or 'the one such file here'})")
    parser.add_argument("output", nargs="?", default=None,
                        help="the image to write: PNG, or PDF or SVG by extension "
                             "(default: the input's name with .png)")
    if add_arguments:
        add_arguments(parser)
    args = parser.parse_args()
    if args.output is None and args.input is not None:
        args.output = os.path.splitext(os.path.basename(args.input))[0] + ".png"
    warnings.formatwarning = lambda message, *a, **k: f"{name}: warning: {message}\n"
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        print(f"{name}: matplotlib is not installed for {sys.executable} "
              "(Debian: apt-get install python3-matplotlib)", file=sys.stderr)
        return 1
    try:
        written = draw(args, plt)
    except suite_readers.SuiteFileError as e:
        print(f"{name}: {e}", file=sys.stderr)
        return 1
    except OSError as e:
        print(f"{name}: {e.filename or args.input}: {e.strerror or e}", file=sys.stderr)
        return 1
    except NothingToDraw as e:
        print(f"{name}: {args.input + ': ' if args.input else ''}{e}", file=sys.stderr)
        return 1
    for item in written:
        # A path, or a path and what of the input it shows.
        path, what = item if isinstance(item, tuple) else (item, None)
        print(f"{name}: wrote {path}" + (f" ({what})" if what else ""))
    return 0


class NothingToDraw(Exception):
    """The file holds nothing this plot can show."""


def pick_run(runs, number, what="run"):
    """Run `number` (from 1; 0 or None: the last) of a list of runs."""
    if not runs:
        raise NothingToDraw(f"no {what} in the file")
    if not number:
        return runs[-1], len(runs)
    if not 1 <= number <= len(runs):
        raise NothingToDraw(f"there is no {what} {number}; the file has {len(runs)}")
    return runs[number - 1], number


def add_run_argument(parser, what="run"):
    parser.add_argument("--run", type=int, default=0,
                        help=f"which {what} of the file to draw, from 1 (default: the last)")


def save(fig, path, plt):
    fig.savefig(path, dpi=110, bbox_inches="tight")
    plt.close(fig)
    return path


def run_named(path, number):
    """The output name of the figure of run `number`: name-run1.png, ..."""
    stem, ext = os.path.splitext(path)
    return f"{stem}-run{number}{ext}"


def keep_apart(fig, texts, obstacles=(), within=None):
    """Places labels (annotations in offset points, in the order given: the
    most important first) so that none overlaps another or one of the
    obstacles (boxes in display pixels, such as the sticks of a spectrum), and
    each stays within the box `within` (an axes' box) when it can: right of
    its point, else left of it, else raised step by step."""
    renderer = fig.canvas.get_renderer()
    placed = list(obstacles)

    def clear(text):
        box = text.get_window_extent(renderer)
        inside = within is None or (box.x0 >= within.x0 and box.x1 <= within.x1 and box.y1 <= within.y1)
        return inside and not any(b.overlaps(box) for b in placed), box

    for text in texts:
        x, y = text.get_position()
        for rise in range(0, 12):
            for dx, align in ((abs(x), "left"), (-abs(x), "right")):
                text.set_position((dx, y + 6.0 * rise))
                text.set_horizontalalignment(align)
                ok, box = clear(text)
                if ok:
                    break
            if ok:
                break
        if not ok:                    # nowhere clear: back to its first place
            text.set_position((abs(x), y))
            text.set_horizontalalignment("left")
        placed.append(text.get_window_extent(renderer))


def period_text(frequency):
    """A period 1/f in the file's time unit, in words ("304 kyr" when in years)."""
    if not frequency:
        return "inf"
    p = abs(1.0 / frequency)
    for scale, unit in ((1e9, "Gyr"), (1e6, "Myr"), (1e3, "kyr")):
        if p >= scale:
            return f"{p / scale:.3g} {unit}"
    return f"{p:.3g} yr"
