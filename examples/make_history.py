#!/usr/bin/env python3
"""Writes orbitas.sal, a small synthetic orbit history for eccpeaks and incpeaks.

Five asteroids over 1024 epochs, one every 1000 years. Each moves on
Laplace-Lagrange-like secular circles: its eccentricity vector (k, h) is a
free term turning at its own proper frequency g plus forced terms at the
planetary frequencies g5 and g6; its inclination vector (q, p) a free term at
its own s plus a forced term at s6. The spectral lines of h and p should
therefore appear at g, g5, g6 (eccpeaks) and s, s6 (incpeaks), in cycles per
year = (arcsec per year) / 1296000. Object 5 is lost after epoch 700; object
3 misses a few epochs (zero cells in its series).

    python3 make_history.py > orbitas.sal
"""
import math

G5, G6, S6 = 4.257, 28.245, -26.348  # arcsec per year, as properfreq's table quotes them

# number, a (AU), free e, g ("/yr), phase (deg), free i (deg), s ("/yr), phase (deg),
# forced e by g5 and g6, forced i by s6
OBJECTS = [
    (1, 2.3612, 0.095, 36.10, 10.0, 5.20, -38.20, 70.0, 0.021, 0.020, 1.10),
    (2, 2.7684, 0.142, 52.30, 200.0, 9.70, -47.10, 130.0, 0.030, 0.025, 1.60),
    (3, 3.0145, 0.061, 71.80, 300.0, 2.10, -60.40, 250.0, 0.038, 0.017, 1.10),
    (4, 2.5510, 0.180, 43.70, 95.0, 14.30, -12.50, 15.0, 0.026, 0.030, 2.20),
    (5, 3.1802, 0.120, 90.20, 45.0, 7.40, -80.10, 320.0, 0.044, 0.025, 1.30),
]
EPOCHS, STEP = 1024, 1000.0
LOST_AFTER = {5: 700}
MISSING = {3: {400, 401, 402, 650}}


def angle(rate_arcsec, t, phase_deg):
    return math.radians(rate_arcsec * t / 3600.0 + phase_deg)


def elements(obj, t):
    num, a, ef, g, pg, inc, s, ps, e5, e6, i6 = obj
    k = ef * math.cos(angle(g, t, pg)) + e5 * math.cos(angle(G5, t, 30.0)) + e6 * math.cos(angle(G6, t, 120.0))
    h = ef * math.sin(angle(g, t, pg)) + e5 * math.sin(angle(G5, t, 30.0)) + e6 * math.sin(angle(G6, t, 120.0))
    q = inc * math.cos(angle(s, t, ps)) + i6 * math.cos(angle(S6, t, 300.0))
    p = inc * math.sin(angle(s, t, ps)) + i6 * math.sin(angle(S6, t, 300.0))
    e = math.hypot(k, h)
    i = math.hypot(q, p)
    varpi = math.degrees(math.atan2(h, k)) % 360.0
    node = math.degrees(math.atan2(p, q)) % 360.0
    argper = (varpi - node) % 360.0
    mean_anomaly = (t * 360.0 / a ** 1.5) % 360.0
    return a, e, i, node, argper, mean_anomaly


def main():
    out = ["  Integracion secular sintetica: 5 asteroides, paso 1000 a",
           "  t  n / obj  a  e  i  nodo  argper  anomed"]
    for epoch in range(EPOCHS):
        t = epoch * STEP
        rows = [o for o in OBJECTS
                if epoch <= LOST_AFTER.get(o[0], EPOCHS) and epoch not in MISSING.get(o[0], ())]
        out.append(f"{t:14.1f} {len(rows):5d}")
        for o in rows:
            a, e, i, node, argper, m = elements(o, t)
            out.append(f"{o[0]:6d} {a:10.6f} {e:12.9f} {i:12.8f} {node:13.8f} {argper:13.8f} {m:13.8f}")
    print("\n".join(out))


if __name__ == "__main__":
    main()
