#!/usr/bin/env python3
"""An independent frequency analysis of an orbit history, to check properfreq
against: Laskar's NAFF (numerical analysis of fundamental frequencies; Laskar
1990, Icarus 88, 266; Laskar 1993, Physica D 67, 257) with the Hann window,
golden-section refinement of each frequency to 1e-9 of an FFT bin, amplitudes
by Gram-Schmidt projection on the terms found so far, and then three passes
that re-estimate every frequency on the signal with all the other terms
removed (the refinement of the modified Fourier transform). No joint
least-squares fit and no Newton steps, unlike properfreq's own method.

Proper elements as the synthetic-proper-element catalogues define them
(Knezevic & Milani 2000, Celest. Mech. Dyn. Astron. 78, 17): the free
oscillation is the signal with its forced terms (those at the planets'
fundamental frequencies or their simple combinations) removed; the proper
e (or i) is its mean modulus over the span, the proper frequency that of the
strongest term not forced.

    naff_reference.py [orbitas.sal] [--terms N] [--objects 1,2,...] [--epochs N]

prints one line per object: object g e_p s i_p (arcsec/yr, degrees);
--epochs N analyses the first N epochs only.
"""
import math
import sys

import numpy as np

ARCSEC_PER_TURN = 1296000.0
# Fundamental frequencies, arcsec/yr (Laskar 1990, as usually quoted).
G = {"g1": 5.59, "g2": 7.452, "g3": 17.368, "g4": 17.916, "g5": 4.257, "g6": 28.245, "g7": 3.088, "g8": 0.673}
S = {"s1": -5.61, "s2": -7.06, "s3": -18.851, "s4": -17.755, "s5": 0.0, "s6": -26.348, "s7": -2.993,
     "s8": -0.692}
OUTER_G = ("g5", "g6", "g7", "g8")
OUTER_S = ("s6", "s7", "s8")


def read_history(path):
    """{object: (t, a, e, i, node, argper)} from an orbitas.sal."""
    with open(path) as f:
        f.readline()
        f.readline()
        words = f.read().split()
    out = {}
    k = 0
    while k + 1 < len(words):
        t = float(words[k])
        n = int(words[k + 1])
        k += 2
        for _ in range(max(n, 0)):
            number = int(words[k])
            values = [float(x) for x in words[k + 1:k + 7]]
            k += 7
            out.setdefault(number, []).append([t] + values)
    return {o: np.array(rows) for o, rows in out.items()}


def forced_frequencies(kind):
    """Name -> arcsec/yr of the fundamentals of a signal and the simple
    combinations of the outer planets' ones (coefficients summing to 1)."""
    own = G if kind == "z" else S
    out = dict(own)
    outer = OUTER_G if kind == "z" else OUTER_S
    for a in outer:
        for b in outer:
            if a != b:
                out["2%s-%s" % (a, b)] = 2 * own[a] - own[b]
            for c in outer:
                if len({a, b, c}) == 3 and b < c:
                    out["%s+%s-%s" % (b, c, a)] = own[b] + own[c] - own[a]
        if kind == "zeta":
            for x in OUTER_G:
                for y in OUTER_G:
                    if x != y:
                        out["%s+%s-%s" % (a, x, y)] = own[a] + G[x] - G[y]
    return out


class Signal:
    def __init__(self, t, z):
        self.t = t
        self.z = z
        self.u = t - 0.5 * (t[0] + t[-1])
        self.span = t[-1] - t[0]
        w = 1.0 + np.cos(2 * np.pi * self.u / self.span)
        self.w = w / w.sum()

    def phasor(self, omega):
        return np.exp(1j * omega * self.u)

    def inner(self, f, g):
        return np.sum(self.w * f * np.conj(g))

    def amplitude(self, f, omega):
        return abs(self.inner(f, self.phasor(omega)))

    def peak(self, f):
        """The frequency (rad/yr) of the largest windowed amplitude of f."""
        n = len(f)
        step = self.span / (n - 1)
        pad = 1
        while pad < 8 * n:
            pad *= 2
        spectrum = np.fft.fft(self.w * f, pad)
        j = int(np.argmax(np.abs(spectrum)))
        freq = np.fft.fftfreq(pad, step)[j] * 2 * np.pi
        return self.refine(f, freq, 2 * np.pi / (pad * step))

    def refine(self, f, omega, width):
        """Golden-section search of the amplitude maximum within +- width."""
        a, b = omega - width, omega + width
        r = (math.sqrt(5) - 1) / 2
        c, d = b - r * (b - a), a + r * (b - a)
        fc, fd = self.amplitude(f, c), self.amplitude(f, d)
        while b - a > 1e-9 * width:
            if fc > fd:
                b, d, fd = d, c, fc
                c = b - r * (b - a)
                fc = self.amplitude(f, c)
            else:
                a, c, fc = c, d, fd
                d = a + r * (b - a)
                fd = self.amplitude(f, d)
        return 0.5 * (a + b)

    def amplitudes(self, omegas):
        """Complex amplitudes of exp(i omega u) by least squares in the
        windowed inner product (Gram-Schmidt on the basis, in order)."""
        basis = [self.phasor(w) for w in omegas]
        gram = np.array([[self.inner(bj, bk) for bj in basis] for bk in basis])
        rhs = np.array([self.inner(self.z, bk) for bk in basis])
        return np.linalg.solve(gram, rhs)

    def analyse(self, terms):
        omegas = []
        residual = self.z.copy()
        first = None
        for _ in range(terms):
            omega = self.peak(residual)
            if any(abs(omega - o) < np.pi / self.span for o in omegas):
                break  # the same line again: the analysis has what it can resolve
            omegas.append(omega)
            c = self.amplitudes(omegas)
            residual = self.z - sum(cj * self.phasor(wj) for cj, wj in zip(c, omegas))
            if first is None:
                first = abs(c[0])
            elif abs(c[-1]) < 1e-4 * first:
                break
        width = 2 * np.pi / self.span
        for _ in range(3):
            for j in range(len(omegas)):
                c = self.amplitudes(omegas)
                others = sum(c[k] * self.phasor(omegas[k]) for k in range(len(omegas)) if k != j)
                omegas[j] = self.refine(self.z - others, omegas[j], 0.25 * width)
        c = self.amplitudes(omegas)
        order = np.argsort(-np.abs(c))
        return [(omegas[k], c[k]) for k in order]


def proper(t, z, kind, terms=12, tolerance=0.05):
    """(frequency arcsec/yr, proper amplitude, term list) of one signal."""
    sig = Signal(t, z)
    found = sig.analyse(terms)
    forced = forced_frequencies(kind)
    to_arcsec = ARCSEC_PER_TURN / (2 * np.pi)
    named = []
    strongest_fundamental = 0.0
    own = G if kind == "z" else S
    for omega, c in found:
        f = omega * to_arcsec
        name = min(forced, key=lambda k: abs(forced[k] - f))
        if abs(forced[name] - f) > tolerance:
            name = None
        if name in own:
            strongest_fundamental = max(strongest_fundamental, abs(c))
        named.append(name)
    free = None
    forced_sum = np.zeros_like(z)
    for (omega, c), name in zip(found, named):
        combination = name is not None and name not in own
        if name is not None and (not combination or abs(c) < 0.25 * strongest_fundamental):
            forced_sum = forced_sum + c * sig.phasor(omega)
        elif free is None:
            free = omega * to_arcsec
    modulus = np.abs(z - forced_sum)
    return free, float(np.mean(modulus)), found


def main(argv):
    path = "orbitas.sal"
    terms = 12
    wanted = None
    epochs = None
    k = 1
    while k < len(argv):
        if argv[k] == "--terms":
            terms = int(argv[k + 1])
            k += 2
        elif argv[k] == "--epochs":
            epochs = int(argv[k + 1])
            k += 2
        elif argv[k] == "--objects":
            wanted = {int(x) for x in argv[k + 1].split(",")}
            k += 2
        else:
            path = argv[k]
            k += 1
    deg = np.pi / 180
    for number, rows in sorted(read_history(path).items()):
        if wanted is not None and number not in wanted:
            continue
        if epochs is not None:
            rows = rows[:epochs]
        t, e, inc, node, argper = rows[:, 0], rows[:, 2], rows[:, 3], rows[:, 4], rows[:, 5]
        z = e * np.exp(1j * (node + argper) * deg)
        zeta = inc * np.exp(1j * node * deg)
        g, e_p, _ = proper(t, z, "z", terms)
        s, i_p, _ = proper(t, zeta, "zeta", terms)
        print("%6d %12.6f %11.8f %12.6f %11.6f" % (number, g if g is not None else math.nan, e_p,
                                                     s if s is not None else math.nan, i_p))


if __name__ == "__main__":
    main(sys.argv)
