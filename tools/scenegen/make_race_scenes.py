#!/usr/bin/env python3
"""Writes the five race scenes (assets/scenes/GameLevel01.json ... 05) and the
road previews of the menu scene (the "RoadPreviews" of MenuLevel.json), so that
each preview is the road its race drives: the same road blocks, lanes, colours,
scenery, sky, fog and sun.

Each scene holds the road's fifteen blocks (control points, a spline, the road
surface built at load by RoadMesh, a trigger zone, ground colliders and merged
scenery), the lane markers, the limits, the start area, the checkpoint gantry,
the effect emitters, the sky dome and the sun. Run it again after changing a
theme; the output is committed.

    python3 tools/scenegen/make_race_scenes.py [output-folder]
"""
import json
import math
import os
import random
import sys

STRAIGHT_LEN = 100.0
HILL_H = 4.5
DIP_D = -4.0
# Turn control points in the block frame; they match the road generator's tables.
LEFT90 = [(0, 0, 0), (-3.5, 0, 39), (-30.5, 0, 66.25), (-70, 0, 70)]
# Right turns are the mirror image; the points sit under a holder turned -90 deg at
# (70, 0, 50), which is where the generator's right-turn table expects them.
R90_HOLDER_POS = (70, 0, 50)
R90_LOCAL = [(-50, 0, 70), (-12, 0, 67), (16, 0, 40), (20, 0, 0)]
R45 = 100.0  # radius of the 45 degree turns
GROUND_W = 90.0  # how far the ground reaches from the centre line
SIGNAL_GREEN = [0.25, 1.0, 0.35]
SIGNAL_DARK_RED = [0.22, 0.05, 0.04]


def r2(v):
    return round(v, 2)


def vec(*a):
    return [r2(x) for x in a]


# ---------------------------------------------------------------- curve maths

def hermite_curve(points, d0, d1, samples=200):
    """Samples a curve through the points with the given end directions."""
    n = len(points)
    P = [tuple(map(float, p)) for p in points]
    tans = []
    for i in range(n):
        if i == 0 or i == n - 1:
            d = d0 if i == 0 else d1
            ln = dist(P[1], P[0]) if i == 0 else dist(P[-1], P[-2])
            dn = norm(d)
            tans.append(tuple(c * ln for c in dn))
        else:
            tans.append(tuple((P[i + 1][k] - P[i - 1][k]) * 0.5 for k in range(3)))
    out = []
    for seg in range(n - 1):
        for j in range(samples // (n - 1)):
            t = j / (samples // (n - 1))
            out.append(herm(P[seg], P[seg + 1], tans[seg], tans[seg + 1], t))
    out.append(P[-1])
    # arc length table
    s = [0.0]
    for i in range(1, len(out)):
        s.append(s[-1] + dist(out[i], out[i - 1]))
    return out, s


def herm(p0, p1, m0, m1, t):
    t2, t3 = t * t, t * t * t
    h00 = 2 * t3 - 3 * t2 + 1
    h10 = t3 - 2 * t2 + t
    h01 = -2 * t3 + 3 * t2
    h11 = t3 - t2
    return tuple(h00 * p0[k] + h10 * m0[k] + h01 * p1[k] + h11 * m1[k] for k in range(3))


def dist(a, b):
    return math.sqrt(sum((a[k] - b[k]) ** 2 for k in range(3)))


def norm(v):
    ln = math.sqrt(sum(c * c for c in v)) or 1.0
    return tuple(c / ln for c in v)


def yaw_dir(yaw):
    return (math.sin(math.radians(yaw)), 0.0, math.cos(math.radians(yaw)))


class Curve:
    def __init__(self, points, yaw0, yaw1):
        self.pts, self.s = hermite_curve(points, yaw_dir(yaw0), yaw_dir(yaw1))
        self.length = self.s[-1]

    def at(self, d):
        """Position, heading (deg) and right vector at arc length d."""
        d = max(0.0, min(self.length, d))
        i = 1
        while i < len(self.s) - 1 and self.s[i] < d:
            i += 1
        a, b = self.pts[i - 1], self.pts[i]
        seg = self.s[i] - self.s[i - 1] or 1.0
        t = (d - self.s[i - 1]) / seg
        p = tuple(a[k] + (b[k] - a[k]) * t for k in range(3))
        fx, fz = b[0] - a[0], b[2] - a[2]
        yaw = math.degrees(math.atan2(fx, fz))
        right = (math.cos(math.radians(yaw)), 0.0, -math.sin(math.radians(yaw)))
        return p, yaw, right


# ---------------------------------------------------------------- themes

THEMES = [
    dict(  # GameLevel01: city boulevard at noon, six lanes
        lanes=6, mat="road1Mat", center="double",
        sky=([0.20, 0.42, 0.85], [0.70, 0.82, 0.95], [0.48, 0.52, 0.50]),
        fog=([0.70, 0.80, 0.92], 120, 520), ambient=[0.42, 0.45, 0.52],
        sun=([50, 30, 0], [1.0, 0.97, 0.9], 1.15),
        ground=[0.40, 0.55, 0.33], asphalt=[0.24, 0.24, 0.26], shoulder=[0.30, 0.30, 0.31],
        sidewalk=[0.62, 0.60, 0.56], kerb=[0.78, 0.78, 0.74], kerbAlt=None, sidewalkW=4.0,
        props=["building", "building", "tree"], posts="lamp",
        buildings=[[0.78, 0.74, 0.66], [0.62, 0.66, 0.72], [0.85, 0.82, 0.78], [0.55, 0.50, 0.48], [0.70, 0.60, 0.50]],
        windows=[0.30, 0.42, 0.55], foliage=[[0.25, 0.50, 0.22], [0.32, 0.55, 0.25]], trunk=[0.40, 0.28, 0.18]),
    dict(  # GameLevel02: country road on a fresh morning, two lanes
        lanes=2, mat="road2Mat", center="dashed",
        sky=([0.35, 0.55, 0.90], [0.95, 0.85, 0.72], [0.45, 0.55, 0.35]),
        fog=([0.90, 0.86, 0.78], 90, 420), ambient=[0.45, 0.42, 0.40],
        sun=([18, 75, 0], [1.0, 0.85, 0.65], 1.05),
        ground=[0.42, 0.60, 0.28], asphalt=[0.30, 0.30, 0.30], shoulder=[0.45, 0.42, 0.35],
        sidewalk=[0.50, 0.56, 0.30], kerb=[0.70, 0.70, 0.66], kerbAlt=None, sidewalkW=2.0,
        props=["tree", "tree", "fence", "house", "bush", "field"], posts=None,
        buildings=[[0.92, 0.88, 0.78], [0.85, 0.70, 0.55], [0.95, 0.95, 0.92]],
        windows=[0.35, 0.30, 0.25], foliage=[[0.22, 0.48, 0.18], [0.35, 0.58, 0.20], [0.45, 0.55, 0.18]],
        trunk=[0.42, 0.30, 0.18]),
    dict(  # GameLevel03: desert highway in the late afternoon, four lanes
        lanes=4, mat="road3Mat", center="double",
        sky=([0.30, 0.45, 0.78], [0.98, 0.78, 0.52], [0.80, 0.62, 0.40]),
        fog=([0.95, 0.80, 0.60], 140, 600), ambient=[0.50, 0.42, 0.36],
        sun=([22, -60, 0], [1.0, 0.78, 0.52], 1.2),
        ground=[0.82, 0.66, 0.44], asphalt=[0.27, 0.25, 0.24], shoulder=[0.40, 0.34, 0.28],
        sidewalk=[0.72, 0.58, 0.40], kerb=[0.85, 0.20, 0.15], kerbAlt=[0.95, 0.95, 0.92], sidewalkW=1.5,
        props=["cactus", "cactus", "rock", "rock", "mesa"], posts="pole",
        buildings=[[0.70, 0.45, 0.30], [0.78, 0.55, 0.35]],
        windows=[0.2, 0.2, 0.2], foliage=[[0.30, 0.52, 0.28], [0.38, 0.58, 0.30]], trunk=[0.5, 0.4, 0.3]),
    dict(  # GameLevel04: the city at night, four lanes
        lanes=4, mat="road4Mat", center="double",
        sky=([0.02, 0.03, 0.10], [0.12, 0.12, 0.25], [0.06, 0.06, 0.08]),
        fog=([0.10, 0.10, 0.20], 60, 330), ambient=[0.36, 0.36, 0.48],
        sun=([60, 140, 0], [0.60, 0.65, 0.90], 0.65), smoke=[0.42, 0.43, 0.5],  # unlit: no white glow
        ground=[0.12, 0.14, 0.14], asphalt=[0.16, 0.16, 0.18], shoulder=[0.20, 0.20, 0.22],
        sidewalk=[0.35, 0.34, 0.36], kerb=[0.55, 0.55, 0.55], kerbAlt=None, sidewalkW=4.0,
        props=["building", "building", "neon"], posts="lamp",
        buildings=[[0.22, 0.22, 0.28], [0.18, 0.20, 0.24], [0.28, 0.24, 0.26], [0.16, 0.18, 0.22]],
        windows=[1.0, 0.85, 0.45], foliage=[[0.10, 0.22, 0.12]], trunk=[0.2, 0.15, 0.1]),
    dict(  # GameLevel05: snowy pass at dusk, six lanes
        lanes=6, mat="road5Mat", center="double",
        sky=([0.22, 0.22, 0.50], [0.95, 0.62, 0.58], [0.80, 0.82, 0.88]),
        fog=([0.78, 0.70, 0.78], 100, 480), ambient=[0.52, 0.50, 0.60],
        sun=([12, -110, 0], [1.0, 0.72, 0.62], 0.95),
        ground=[0.90, 0.92, 0.96], asphalt=[0.26, 0.27, 0.30], shoulder=[0.70, 0.72, 0.76],
        sidewalk=[0.85, 0.87, 0.92], kerb=[0.90, 0.20, 0.18], kerbAlt=[0.95, 0.95, 0.95], sidewalkW=2.0,
        props=["pine", "pine", "pine", "pine", "cabin", "snowbank"], posts="pole",
        buildings=[[0.55, 0.35, 0.25], [0.45, 0.30, 0.22]],
        windows=[1.0, 0.80, 0.45], foliage=[[0.12, 0.30, 0.22], [0.16, 0.35, 0.25]], trunk=[0.35, 0.25, 0.18]),
]

# ---------------------------------------------------------------- props


class Parts:
    def __init__(self):
        self.parts = []
        self.solids = []

    def box(self, c, s, col, yaw=0.0, pitch=0.0):
        d = {"center": vec(*c), "size": vec(*s), "color": vec(*col)}
        if yaw or pitch:
            d["rotation"] = vec(pitch, yaw, 0)
        self.parts.append({"box": d})

    def plane(self, c, s, col, yaw=0.0):
        d = {"center": vec(*c), "size": vec(*s), "color": vec(*col)}
        if yaw:
            d["rotation"] = vec(0, yaw, 0)
        self.parts.append({"plane": d})

    def cyl(self, c, r, h, col, seg=8):
        self.parts.append({"cylinder": {"center": vec(*c), "radius": r2(r), "height": r2(h), "segments": seg,
                                        "color": vec(*col)}})

    def sphere(self, c, r, col, seg=8, rings=6):
        self.parts.append({"sphere": {"center": vec(*c), "radius": r2(r), "segments": seg, "rings": rings,
                                      "color": vec(*col)}})

    def wedge(self, c, s, col, yaw=0.0, front=0.0):
        self.parts.append({"wedge": {"center": vec(*c), "size": vec(*s), "rotation": vec(0, yaw, 0),
                                     "color": vec(*col), "frontHeight": front}})


def shade(col, k):
    return [max(0.0, min(1.0, c * k)) for c in col]


def solid(P, c, size, yaw=0.0):
    """A static box collider for a prop (height never exactly 1: ground material)."""
    h = size[1] if abs(size[1] - 1.0) > 1e-3 else 1.05
    P.solids.append({"name": "s%d" % len(P.solids), "position": vec(c[0], h / 2, c[2]), "rotation": vec(0, yaw, 0),
                     "components": [{"type": "BoxCollider", "size": vec(size[0], h, size[2])}]})


def add_prop(P, kind, pos, yaw, side, th, rng):
    x, _, z = pos
    if kind == "tree":
        h = rng.uniform(2.2, 3.5)
        P.cyl((x, h / 2, z), 0.25, h, th["trunk"], 6)
        solid(P, (x, 0, z), (0.5, 4.0, 0.5))
        f = rng.choice(th["foliage"])
        r = rng.uniform(1.6, 2.6)
        P.sphere((x, h + r * 0.7, z), r, f)
        P.sphere((x + 0.6, h + r * 1.2, z - 0.4), r * 0.7, shade(f, 1.12))
    elif kind == "pine":
        P.cyl((x, 1.0, z), 0.3, 2.0, th["trunk"], 6)
        solid(P, (x, 0, z), (1.2, 5.0, 1.2))
        f = rng.choice(th["foliage"])
        k = rng.uniform(0.8, 1.3)
        for i, (rr, hh) in enumerate([(2.4, 2.2), (1.8, 2.0), (1.2, 1.8), (0.6, 1.4)]):
            y = 2.0 + sum(v[1] for v in [(2.4, 2.2), (1.8, 2.0), (1.2, 1.8)][:i]) * k * 0.8
            P.cyl((x, y + hh * k / 2, z), rr * k, hh * k, shade(f, 1 + 0.06 * i), 7)
        P.cyl((x, 2.0 + 5.6 * k, z), 0.35 * k, 0.5, [0.95, 0.96, 1.0], 7)  # snow cap
    elif kind == "lamp":
        P.cyl((x, 4.5, z), 0.14, 9.0, [0.35, 0.36, 0.38], 6)
        solid(P, (x, 0, z), (0.3, 9.0, 0.3))
        ax = -side * 1.6
        rx, rz = math.cos(math.radians(yaw)), -math.sin(math.radians(yaw))
        P.box((x + rx * ax, 9.0, z + rz * ax), (3.4, 0.16, 0.2), [0.35, 0.36, 0.38], yaw)
        P.box((x + rx * ax * 2, 8.85, z + rz * ax * 2), (0.9, 0.22, 0.45), [1.0, 0.95, 0.75], yaw)
    elif kind == "neon":
        col = rng.choice([[1.0, 0.2, 0.6], [0.2, 0.9, 1.0], [1.0, 0.85, 0.2], [0.5, 1.0, 0.3]])
        P.box((x, 3.2, z), (0.2, 0.2, 0.2), [0.2, 0.2, 0.2], yaw)
        P.box((x, 4.4, z), (3.2, 1.4, 0.25), col, yaw)
        P.cyl((x, 1.6, z), 0.1, 3.2, [0.25, 0.25, 0.28], 6)
        solid(P, (x, 0, z), (0.25, 3.2, 0.25))
    elif kind == "building":
        w, d = rng.uniform(12, 22), rng.uniform(12, 20)
        h = rng.uniform(12, 42) if th["sky"][0][2] < 0.5 or rng.random() < 0.8 else rng.uniform(40, 60)
        col = rng.choice(th["buildings"])
        P.box((x, h / 2, z), (w, h, d), col, yaw)
        solid(P, (x, 0, z), (w, h, d), yaw)
        P.box((x, h + 0.6, z), (w * 0.6, 1.2, d * 0.5), shade(col, 0.8), yaw)
        win = th["windows"]
        floors = int(h // 4)
        rx, rz = math.cos(math.radians(yaw)), -math.sin(math.radians(yaw))
        fx, fz = math.sin(math.radians(yaw)), math.cos(math.radians(yaw))
        face = -side  # the face toward the road
        for f in range(1, floors):
            if rng.random() < 0.15:
                continue
            y = f * 4.0
            # window band on the road side and one end
            P.box((x + rx * face * (w / 2 + 0.05), y, z + rz * face * (w / 2 + 0.05)), (0.12, 1.6, d * 0.86), win, yaw)
            P.box((x + fx * (d / 2 + 0.05), y, z + fz * (d / 2 + 0.05)), (w * 0.86, 1.6, 0.12), shade(win, 0.85), yaw)
    elif kind == "house" or kind == "cabin":
        w, d, h = rng.uniform(7, 10), rng.uniform(6, 9), rng.uniform(3.2, 4.2)
        col = rng.choice(th["buildings"])
        P.box((x, h / 2, z), (w, h, d), col, yaw)
        solid(P, (x, 0, z), (w, h, d), yaw)
        roof = [0.55, 0.20, 0.15] if kind == "house" else [0.92, 0.94, 0.98]
        rx, rz = math.cos(math.radians(yaw)), -math.sin(math.radians(yaw))
        # Each half's high side (its -z) meets the other at the ridge.
        P.wedge((x + rx * w / 4, h + 1.2, z + rz * w / 4), (d + 0.6, 2.4, w / 2 + 0.4), roof, yaw + 90)
        P.wedge((x - rx * w / 4, h + 1.2, z - rz * w / 4), (d + 0.6, 2.4, w / 2 + 0.4), roof, yaw - 90)
        win = th["windows"] if kind == "cabin" else [0.30, 0.40, 0.55]
        P.box((x, h * 0.55, z), (w * 0.3, 1.0, d + 0.1), win, yaw)
        P.box((x, 2.4 if kind == "cabin" else 1.0, z), (0.3, 0.3, 0.3), win, yaw)
    elif kind == "bush":
        f = rng.choice(th["foliage"])
        P.sphere((x, 0.5, z), rng.uniform(0.8, 1.4), shade(f, 0.9), 7, 5)
    elif kind == "cactus":
        h = rng.uniform(2.5, 5.0)
        f = rng.choice(th["foliage"])
        P.cyl((x, h / 2, z), 0.35, h, f, 8)
        solid(P, (x, 0, z), (0.7, h, 0.7))
        P.cyl((x + 0.7, h * 0.55, z), 0.22, 1.4, f, 6)
        P.box((x + 0.45, h * 0.4, z), (0.6, 0.3, 0.3), f)
        if rng.random() < 0.6:
            P.cyl((x - 0.7, h * 0.65, z), 0.2, 1.2, f, 6)
            P.box((x - 0.45, h * 0.5, z), (0.6, 0.28, 0.28), f)
    elif kind == "rock":
        s = rng.uniform(1.0, 3.5)
        col = rng.choice(th["buildings"])
        ry = rng.uniform(0, 90)
        P.box((x, s * 0.35, z), (s * 1.4, s, s * 1.1), col, ry, rng.uniform(-12, 12))
        solid(P, (x, 0, z), (s * 1.2, s * 0.8, s), ry)
    elif kind == "mesa":
        w, h = rng.uniform(40, 80), rng.uniform(18, 35)
        col = rng.choice(th["buildings"])
        my = rng.uniform(0, 90)
        P.box((x, h / 2, z), (w, h, w * 0.7), col, my)
        solid(P, (x, 0, z), (w, h, w * 0.7), my)
        P.box((x, h + 1.5, z), (w * 0.8, 3, w * 0.55), shade(col, 1.1), rng.uniform(0, 90))
    elif kind == "pole":
        P.cyl((x, 4.0, z), 0.16, 8.0, [0.40, 0.30, 0.22], 6)
        solid(P, (x, 0, z), (0.35, 8.0, 0.35))
        P.box((x, 7.4, z), (1.8, 0.14, 0.14), [0.40, 0.30, 0.22], yaw)
    elif kind == "snowbank":
        P.sphere((x, 0.0, z), rng.uniform(1.2, 2.2), [0.96, 0.97, 1.0], 7, 4)


# ---------------------------------------------------------------- blocks

def block_curve(kind):
    """Control points in the block frame, entry yaw 0, exit yaw, and the CP yaws."""
    if kind in ("straight", "cross"):
        return [(0, 0, 0), (0, 0, 50), (0, 0, 100)], 0
    if kind == "up":
        return [(0, 0, 0), (0, HILL_H, 50), (0, 0, 100)], 0
    if kind == "down":
        return [(0, 0, 0), (0, DIP_D, 50), (0, 0, 100)], 0
    if kind == "left90":
        return LEFT90, -90
    if kind == "right90":
        return [(-p[0], p[1], p[2]) for p in LEFT90], 90
    sgn = -1 if kind == "left45" else 1
    pts = []
    for i in range(4):
        a = math.radians(45.0 * i / 3)
        pts.append((sgn * (R45 - R45 * math.cos(a)), 0, R45 * math.sin(a)))
    return pts, sgn * 45


def cp_objects(kind):
    pts, exit_yaw = block_curve(kind)
    n = len(pts)
    yaws = [0.0] * n
    yaws[-1] = exit_yaw
    if kind == "right90":
        # Points under a holder turned -90 about the y axis at R90_HOLDER_POS.
        kids = []
        for i, lp in enumerate(R90_LOCAL):
            kids.append({"name": "CP%03d" % i, "position": vec(*lp), "rotation": vec(0, yaws[i] + 90, 0)})
        return [{"name": "points", "position": vec(*R90_HOLDER_POS), "rotation": [0, -90, 0], "children": kids}]
    return [{"name": "CP%03d" % i, "position": vec(*p), "rotation": vec(0, yaws[i], 0)} for i, p in enumerate(pts)]


def road_halfwidth(th):
    return th["lanes"] * 2.5 + 1.0


def outer_edge(th):
    return road_halfwidth(th) + 0.4 + th["sidewalkW"]


def road_corridor(curve, step=2.0, run_on=60.0):
    """Points along the block's centre line, and straight on for `run_on` metres past both ends (x, z)."""
    pts = []
    n = int(curve.length // step) + 1
    for i in range(n + 1):
        p, _, _ = curve.at(min(curve.length, i * step))
        pts.append((p[0], p[2]))
    for d, sgn in ((0.0, -1.0), (curve.length, 1.0)):
        p, yaw, _ = curve.at(d)
        f = yaw_dir(yaw)
        for k in range(1, int(run_on // step) + 1):
            pts.append((p[0] + f[0] * sgn * k * step, p[2] + f[2] * sgn * k * step))
    return pts


def on_road(solid_obj, corridor, clear):
    """Whether a prop's box collider comes within `clear` metres of the road's centre line."""
    cx, _, cz = solid_obj["position"]
    sx, _, sz = solid_obj["components"][0]["size"]
    yaw = math.radians(solid_obj.get("rotation", [0, 0, 0])[1])
    reach = math.hypot(sx, sz) / 2
    if min(math.hypot(cx - x, cz - z) for x, z in corridor) > reach + clear:
        return False
    # Points on the footprint's outline and inside it, every metre or so.
    c, sn = math.cos(yaw), math.sin(yaw)
    nx, nz = max(2, int(sx) + 1), max(2, int(sz) + 1)
    for i in range(nx + 1):
        for j in range(nz + 1):
            if 0 < i < nx and 0 < j < nz and (i % 4 or j % 4):
                continue
            lx, lz = -sx / 2 + sx * i / nx, -sz / 2 + sz * j / nz
            # yaw turns +z toward +x
            wx, wz = cx + lx * c + lz * sn, cz - lx * sn + lz * c
            for x, z in corridor:
                if (wx - x) ** 2 + (wz - z) ** 2 < clear * clear:
                    return True
    return False


def make_block(name, kind, th, rng, block_pos=(0, 0, 0)):
    pts, exit_yaw = block_curve(kind)
    curve = Curve(pts, 0, exit_yaw)
    hw = road_halfwidth(th)
    edge = outer_edge(th)
    children = cp_objects(kind)
    children.append({"name": "spline", "components": [{"type": "Spline", "useEndRotations": True,
                                                       "sampleSpacing": 1.0}]})
    road_fields = {"type": "RoadMesh", "lanes": th["lanes"], "laneWidth": 5, "shoulder": 1.0, "kerbWidth": 0.4,
                   "kerbHeight": 0.15, "sidewalk": th["sidewalkW"], "centerLine": th["center"],
                   "asphalt": th["asphalt"], "shoulderColor": th["shoulder"], "sidewalkColor": th["sidewalk"],
                   "kerb": th["kerb"], "skirtColor": shade(th["ground"], 0.85), "spacing": 2.5,
                   "groundWidth": GROUND_W, "groundColor": th["ground"]}
    if th["kerbAlt"]:
        road_fields["kerbAlt"] = th["kerbAlt"]
        road_fields["dash"] = 2.5
        road_fields["gap"] = 2.5
    if th["center"] == "dashed":
        road_fields["dash"] = 3
        road_fields["gap"] = 6
    children.append({"name": "road", "components": [
        {"type": "MeshRenderer", "castShadows": False,
         "material": {"type": "material", "shader": "lit", "name": th["mat"], "color": [1, 1, 1]}},
        road_fields,
        {"type": "MeshCollider"}]})

    # Trigger zone over the road surface: a box on straights, a convex hull on turns.
    if kind in ("straight", "cross", "up", "down"):
        zone_col = {"type": "BoxCollider", "isTrigger": True, "center": [0, 3, 50], "size": vec(2 * edge, 10, 99.6)}
    else:
        verts = []
        steps = 12
        for i in range(steps + 1):
            d = curve.length * i / steps
            p, _, rt = curve.at(d)
            for sd in (-1, 1):
                for y in (-2, 8):
                    verts.append(vec(p[0] + rt[0] * sd * edge, y, p[2] + rt[2] * sd * edge))
        # The exit row must sit just inside the exit line (the hull of the corners).
        idx = []
        for i in range(steps):
            a = i * 4
            b = a + 4
            idx += [a, a + 2, b + 2, a, b + 2, b, a + 1, b + 1, b + 3, a + 1, b + 3, a + 3]
        zone_col = {"type": "MeshCollider", "isTrigger": True, "vertices": verts, "indices": idx}
    children.append({"name": "zone", "components": [zone_col, {"type": "RoadCollision"}]})

    # Ground: boxes along the road on both sides (height 2, so the ground material).
    # The road's own collider carries the cars out to the sidewalks' back, so the
    # boxes start there: under the road a box 2 cm down would be touched (and paid as
    # a hit) by a car landing on its roof on the road. A turn's boxes overlap the next block
    # a little (to close the gaps on the outside of the bend), and must not stand
    # above a ramp's road there. The ground is drawn by the road mesh, swept with
    # the road, so it ends exactly on the block's entry and exit lines.
    gkids = []
    gw = GROUND_W
    segs = 1 if kind in ("straight", "cross") else 6
    for i in range(segs):
        d0, d1 = curve.length * i / segs, curve.length * (i + 1) / segs
        pm, yaw, rt = curve.at((d0 + d1) / 2)
        seglen = d1 - d0
        for sd in (-1, 1):
            width, off = gw - edge, sd * (edge + (gw - edge) / 2)
            extra = 0.0 if kind in ("straight", "cross", "up", "down") else \
                gw * math.radians(90 / 6 if "90" in kind else 45 / 6) * 0.6
            c = (pm[0] + rt[0] * off, -1.02, pm[2] + rt[2] * off)
            if kind in ("up", "down"):
                c = (off, -1.02, 50.0)
                seglen = 100.0
            size = (width, 2.0, seglen + extra)
            gkids.append({"name": "g%d%s" % (i, "L" if sd < 0 else "R"), "position": vec(*c),
                          "rotation": vec(0, yaw if segs > 1 else 0, 0),
                          "components": [{"type": "BoxCollider", "size": vec(*size)}]})
        if kind in ("up", "down"):
            break
    children.append({"name": "ground", "children": gkids})

    # Scenery along both sides, kept off the road of this block and of the road
    # running straight on from either end.
    corridor = road_corridor(curve)
    P = Parts()
    props = th["props"]
    for side in (-1, 1):
        d = rng.uniform(2, 10)
        while d < curve.length - 2:
            p, yaw, rt = curve.at(d)
            kind_p = rng.choice(props)
            if kind_p == "lamp":
                off = edge - 0.8
                spacing = 28
            elif kind_p == "neon":
                off = edge + 2
                spacing = 30
            elif kind_p == "pole":
                off = edge + 2.5
                spacing = 35
            elif kind_p == "building":
                off = edge + rng.uniform(14, 24)
                spacing = 26
            elif kind_p in ("house", "cabin"):
                off = edge + rng.uniform(12, 25)
                spacing = 30
            elif kind_p == "mesa":
                off = edge + rng.uniform(45, 60)
                spacing = 60
            elif kind_p == "field":
                off = edge + 20
                spacing = 25
            elif kind_p == "snowbank":
                off = edge + rng.uniform(1.5, 3)
                spacing = 12
            else:
                off = edge + rng.uniform(4, 18)
                spacing = rng.uniform(8, 16)
            # Keep the inside of tight turns clear of big things.
            if side * (exit_yaw or 0) < 0 and kind_p in ("building", "mesa", "house", "cabin"):
                kind_p, off = "bush" if "bush" in props else ("rock" if "rock" in props else "tree"), edge + 6
            pos = (p[0] + rt[0] * side * off, 0, p[2] + rt[2] * side * off)
            if kind in ("up", "down") and abs(d - 50) < 35 and kind_p in ("lamp", "neon", "pole"):
                pos = None  # keep the slopes clear of posts
            if kind_p == "field" and pos:
                f = rng.choice(th["foliage"])
                P.box((pos[0], 0.02, pos[2]), (24, 0.06, 20), shade(f, 1.15), yaw)
                for k in range(4):
                    P.box((pos[0], 0.3, pos[2]), (22 - k * 5, 0.5, 0.4), shade(f, 0.9), yaw)
            elif pos:
                n_parts, n_solids = len(P.parts), len(P.solids)
                add_prop(P, kind_p, pos, yaw, side, th, rng)
                if any(on_road(sd_, corridor, edge + 1.0) for sd_ in P.solids[n_solids:]):
                    # Too big for its place (a mesa inside a bend, say): it would stand on the road.
                    del P.parts[n_parts:]
                    del P.solids[n_solids:]
            d += spacing
    # Lamp posts or poles at a steady spacing, staggered between the sides.
    if th.get("posts"):
        for side in (-1, 1):
            d = 6.0 if side < 0 else 20.0
            while d < curve.length - 2:
                p, yaw, rt = curve.at(d)
                if not (kind in ("up", "down") and abs(d - 50) < 35):
                    off = edge - 0.8 if th["posts"] == "lamp" else edge + 2.5
                    add_prop(P, th["posts"], (p[0] + rt[0] * side * off, 0, p[2] + rt[2] * side * off), yaw, side, th, rng)
                d += 30.0
    # Fences for the country road.
    if "fence" in props:
        for side in (-1, 1):
            n = int(curve.length // 4)
            for i in range(n):
                p, yaw, rt = curve.at(i * 4 + 2)
                off = edge + 1.5
                c = (p[0] + rt[0] * side * off, 0.6, p[2] + rt[2] * side * off)
                P.box(c, (0.1, 0.1, 4.0), [0.55, 0.42, 0.28], yaw)
                P.box((c[0], 0.5, c[2]), (0.15, 1.0, 0.15), [0.45, 0.32, 0.2], yaw)
    # A footbridge over the cutting: the deck spans from one parapet to the other
    # and rests on them, with a railing along each side and a step down to the
    # ground at each end; nothing reaches further out over the grass.
    if kind == "down":
        top = 0.8 + 0.35  # the cutting's parapet (RoadMesh "parapet") plus the deck
        grey = [0.62, 0.60, 0.58]
        P.box((0, top - 0.175, 50), (2 * edge + 0.6, 0.35, 4), grey)
        for sd in (-1, 1):
            P.box((0, top + 0.5, 50 + sd * 1.9), (2 * edge + 0.6, 0.08, 0.08), [0.5, 0.5, 0.52])
            for k in range(-4, 5):
                P.box((k * edge / 4.5, top + 0.25, 50 + sd * 1.9), (0.08, 0.5, 0.08), [0.5, 0.5, 0.52])
            P.wedge((sd * (edge + 1.0), top / 2, 50), (4, top, 1.4), grey, 90 * sd, 0.0)
    if P.parts:
        children.append({"name": "scenery", "components": [{"type": "MeshRenderer", "castShadows": False,
                                                             "mesh": {"parts": P.parts}}],
                         "children": P.solids})
    if kind == "cross":
        C = Parts()
        stripes = int((2 * hw) // 1.6)
        for i in range(stripes):
            x = -hw + 0.8 + i * 1.6
            C.box((x, 0.012, 50), (0.8, 0.012, 5), [0.95, 0.95, 0.92])
        # Signal heads facing the traffic: one lamp lit (green, the road has way), the
        # other a dark lens; the lit lamp is unlit-shaded so it glows at any time of day.
        L = Parts()
        for sd in (-1, 1):
            x = sd * (hw + 1.2)
            C.cyl((x, 1.6, 46), 0.08, 3.2, [0.3, 0.3, 0.3], 6)
            C.box((x, 3.0, 46), (0.5, 1.2, 0.4), [0.15, 0.15, 0.15])
            C.sphere((x, 3.35, 45.75), 0.14, SIGNAL_DARK_RED, 6, 4)
            L.sphere((x, 2.65, 45.75), 0.14, SIGNAL_GREEN, 6, 4)
            C.box((x, 2.4, 54), (0.7, 0.7, 0.05), [0.15, 0.35, 0.85])
            C.cyl((x, 1.2, 54), 0.06, 2.4, [0.6, 0.6, 0.6], 6)
        children.append({"name": "crosswalk", "components": [{"type": "MeshRenderer", "castShadows": False,
                                                               "material": {"type": "material", "name": "passage",
                                                                            "shader": "lit"},
                                                               "mesh": {"parts": C.parts}}],
                         "children": [{"name": "signalLamps", "components": [
                             {"type": "MeshRenderer", "castShadows": False,
                              "material": {"type": "material", "name": "signalLamp", "shader": "unlit"},
                              "mesh": {"parts": L.parts}}]}] + crossing_pedestrians(th)})
    return {"name": name, "position": vec(*block_pos), "children": children}


# The walking figures of tools/pedgen, clip "walk" authored for this ground speed.
PED_FIGURES = ["walker%d" % i for i in range(1, 7)]
PED_CLIP_SPEED = 3.0


def crossing_pedestrians(th):
    """Figures walking the crossing of a block (children of its "crosswalk").

    Each walks along the block's x axis between the two pavements: a Pedestrian
    with its trigger zone and death sounds, the skinned figure "Audience" and
    the blood burst "mblood". Own random stream: the rest of the scene stays
    as it was."""
    rng = random.Random(7000 + th["lanes"] * 31 + len(th["mat"]))
    count = {6: 4, 4: 3, 2: 3}[th["lanes"]]
    walk = road_halfwidth(th) + th["sidewalkW"] * 0.5  # half the walk: pavement to pavement
    first = rng.randrange(len(PED_FIGURES))
    out = []
    for i in range(count):
        pace = round(rng.uniform(0.85, 1.2), 2)
        # A whole crossing takes 10 s at pace 1: the walk cycle runs at the ground speed.
        ground = pace * 0.2 * walk
        z = 47.6 + i * (4.8 / max(count - 1, 1))
        fig = PED_FIGURES[(first + i) % len(PED_FIGURES)]
        out.append({"name": "Pedestrian%d" % (i + 1), "position": vec(0, 0, z), "components": [
            {"type": "BoxCollider", "isTrigger": True, "center": [0, 0.9, 0], "size": [0.8, 1.8, 0.8]},
            {"type": "AudioSource", "playOnAwake": False, "volume": 1.0, "spatialBlend": 1.0, "minDistance": 6,
             "maxDistance": 150},
            {"type": "Pedestrian", "speed": pace, "walkDist": r2(walk), "deathSnd1": "Sounds/ped_death1",
             "deathSnd2": "Sounds/ped_death2", "deathSnd3": "Sounds/ped_death3"}],
            "children": [
                {"name": "Audience", "components": [
                    {"type": "SkinnedMeshRenderer", "model": "Pedestrians/" + fig, "castShadows": True},
                    {"type": "AnimationPlayer", "clip": "walk", "speed": r2(ground / PED_CLIP_SPEED)}]},
                {"name": "mblood", "position": [0, 1.0, 0], "rotation": [-90, 0, 0], "components": [
                    {"type": "ParticleEmitter", "space": "world", "playOnAwake": False, "emitting": False,
                     "burst": 45, "lifetime": 0.9, "speed": 5.5, "spread": 75, "gravity": 9.0, "startSize": 0.28,
                     "endSize": 0.12, "startColor": [0.62, 0.02, 0.03, 1], "endColor": [0.35, 0.0, 0.01, 0.0],
                     "maxParticles": 60, "seed": 11 + i}]}]})
    return out


BLOCKS = [("mStraightRoad1", "Straight1", "straight"), ("mStraightRoad2", "Straight2", "straight"),
          ("mStraightRoad3", "Straight3", "straight"), ("mStraightRoad4", "Straight4", "straight"),
          ("mStraightRoadP", "Crossing", "cross"), ("mStraightRoadUp", "RampUp", "up"),
          ("mStraightRoadDown", "RampDown", "down"), ("mLeft90Road1", "Left90A", "left90"),
          ("mLeft90Road2", "Left90B", "left90"), ("mLeft45Road1", "Left45A", "left45"),
          ("mLeft45Road2", "Left45B", "left45"), ("mRight90Road1", "Right90A", "right90"),
          ("mRight90Road2", "Right90B", "right90"), ("mRight45Road1", "Right45A", "right45"),
          ("mRight45Road2", "Right45B", "right45")]


def emitter(name, **kw):
    base = {"type": "ParticleEmitter", "space": "world", "playOnAwake": False, "emitting": False}
    base.update(kw)
    return {"name": name, "position": [0, -50, 0], "components": [base]}


def make_scene(index, th):
    rng = random.Random(1000 + index)
    level = "GameLevel%02d" % (index + 1)
    hw = road_halfwidth(th)
    edge = outer_edge(th)
    content = []
    content.append({"name": "startpos", "position": [2.5, 0.6, 25]})
    content.append({"name": "Units"})
    # Lane markers across the start road (only x is read).
    first = {6: 0, 4: 1, 2: 2}[th["lanes"]]
    lanes = []
    for i in range(first, 6 - first):
        lanes.append({"name": "lane%d" % i, "position": vec(-12.5 + 5 * i, 0, 10)})
    content.append({"name": "lanes", "children": lanes})

    track_fields = {"type": "PathGenerator"}
    blocks = []
    for i, (field, name, kind) in enumerate(BLOCKS):
        track_fields[field] = name
        pos = (0, 0, 100 * i) if i < 4 else (0, -60, 0)
        blocks.append(make_block(name, kind, th, rng, pos))
    track_fields.update({"mBackLimit": "backLimit", "mForwardLimit": "forwardLimit", "mCheckPoint": "checkpoint"})
    content.append({"name": "Track", "components": [track_fields, {"type": "SplineGroup"}]})
    content.append({"name": "Road", "children": blocks})

    lim = vec(2 * edge + 40, 30, 4)
    content.append({"name": "backLimit", "position": [0, 0, -30], "components": [
        {"type": "BoxCollider", "isTrigger": True, "center": [0, 5, -2], "size": lim},
        {"type": "LimitCollision", "isBack": True}]})
    content.append({"name": "forwardLimit", "position": [0, 0, 400], "components": [
        {"type": "BoxCollider", "isTrigger": True, "center": [0, 5, 2], "size": lim},
        {"type": "LimitCollision", "isBack": False}]})

    # Start area: a gantry over the line and the zone the car drives out of.
    G = Parts()
    for sd in (-1, 1):
        G.box((sd * (hw + 1.0), 3.5, 30), (0.6, 7, 0.6), [0.85, 0.85, 0.88])
    G.box((0, 7.2, 30), (2 * hw + 2.6, 1.4, 0.5), [0.12, 0.12, 0.14])
    for i in range(int(2 * hw + 2)):
        G.box((-hw - 0.5 + i, 7.2, 29.7), (0.5, 0.5, 0.1), [0.95, 0.95, 0.95] if i % 2 else [0.1, 0.1, 0.1])
    for i in range(int(2 * hw / 1.0)):
        for r in range(2):
            G.box((-hw + 0.5 + i, 0.012, 30 + r * 1.0), (1.0, 0.01, 1.0),
                  [0.95, 0.95, 0.95] if (i + r) % 2 else [0.08, 0.08, 0.08])
    content.append({"name": "startArea", "children": [
        {"name": "gantry", "components": [{"type": "MeshRenderer", "castShadows": True, "mesh": {"parts": G.parts}}]},
        {"name": "startZone", "components": [
            {"type": "BoxCollider", "isTrigger": True, "center": [0, 3, 25], "size": vec(2 * edge, 10, 60)},
            {"type": "StartRoadLeave"}]}]})

    # Checkpoint gantry (off until the car comes within 300 m of a target).
    K = Parts()
    for sd in (-1, 1):
        K.box((sd * (hw + 0.8), 3.5, 0), (0.5, 7, 0.5), [1.0, 0.78, 0.0])
    K.box((0, 7.0, 0), (2 * hw + 2.1, 1.2, 0.4), [1.0, 0.78, 0.0])
    K.box((0, 7.0, -0.25), (2 * hw * 0.5, 0.7, 0.1), [0.1, 0.1, 0.1])
    content.append({"name": "checkpoint", "components": [{"type": "MeshRenderer", "castShadows": False,
                                                          "mesh": {"parts": K.parts}}]})

    # Tyre marks, one ring per wheel: black, darkened by each section's vertex alpha.
    skid_mat = {"type": "material", "shader": "transparent", "name": "skidmarkMat", "color": [0.03, 0.03, 0.03, 0.9],
                "doubleSided": True}
    content.append({"name": "Skidmarks", "children": [
        {"name": "m%d" % i, "components": [
            {"type": "MeshRenderer", "castShadows": False, "receiveShadows": False},
            {"type": "Skidmark", "skidmarksMaterial": skid_mat}]} for i in range(1, 5)]})
    # Sparks of a hit: a fountain of short streaks that fall and cool from yellow to red.
    # Blended, not added: they must show against a white wall as well as on asphalt.
    sparks = emitter("Burst", burst=48, lifetime=0.6, speed=7.0, spread=75, gravity=14.0, startSize=0.12,
                     endSize=0.05, startColor=[1, 0.9, 0.45, 1], endColor=[1, 0.32, 0.04, 0.3], maxParticles=96,
                     stretch=0.035)
    sparks["rotation"] = [-90, 0, 0]  # the cone about +z points up
    content.append(sparks)
    smoke = th.get("smoke", [0.86, 0.86, 0.86])
    for i in range(1, 5):
        content.append(emitter("Smoke%d" % i, rate=14, lifetime=1.2, speed=1.2, spread=35, gravity=-0.5,
                               startSize=0.6, endSize=2.0, startColor=smoke + [0.6],
                               endColor=smoke + [0], maxParticles=24, seed=i))

    top, horizon, bottom = th["sky"]
    sky = {"name": "skydome", "position": [0, 0, 0], "components": [
        {"type": "SkyDome", "topColor": top, "horizonColor": horizon,
         "bottomColor": [r2(0.5 * g + 0.5 * f) for g, f in zip(th["ground"], th["fog"][0])]},
        {"type": "PosKeeperDome"}]}
    sun_rot, sun_col, sun_int = th["sun"]
    objects = [
        {"name": level + "Content", "children": content},
        sky,
        {"name": "Sun", "rotation": sun_rot, "components": [
            {"type": "Light", "color": sun_col, "intensity": sun_int, "shadows": "soft",
             "shadowResolution": "medium", "shadowStrength": 0.8}]},
        {"name": "Main Camera", "position": [2.5, 4.0, 12], "rotation": [12, 0, 0], "components": [
            {"type": "Camera", "fieldOfView": 60, "near": 0.3, "far": 1200, "clearColor": horizon, "main": True}]},
        # The race screen; no "name" here, or the model's root "_gameUI" would be renamed.
        {"model": "UI/GameUI"},
    ]
    fog_col, fs, fe = th["fog"]
    return {"type": "scene",
            "settings": {"ambientColor": th["ambient"], "fog": True, "fogColor": fog_col, "fogStart": fs,
                         "fogEnd": fe, "shadowCascades": 2, "shadowDistance": 80},
            "objects": objects}


PREVIEW_BLOCKS = 3      # straights laid from the preview's origin
PREVIEW_FAR = 250.0     # the road camera's range (showCamera2 "far" is 260)
DROP_TYPES = {"MeshCollider", "BoxCollider", "RoadCollision", "Spline"}


def preview_block(block):
    """A race block without its physics, zone and spline: only what is drawn."""
    out = {k: v for k, v in block.items() if k not in ("children", "components")}
    comps = []
    for c in block.get("components", []):
        if c.get("type") in DROP_TYPES:
            continue
        if c.get("type") == "RoadMesh":
            c = dict(c, collider=False)
        comps.append(c)
    if comps:
        out["components"] = comps
    kids = []
    for ch in block.get("children", []):
        if ch.get("name") in ("zone", "ground", "spline"):
            continue
        if ch.get("name") == "scenery":
            ch = {k: v for k, v in ch.items() if k != "children"}  # prop colliders
        kids.append(preview_block(ch) if ch.get("children") or ch.get("components") else ch)
    if kids:
        out["children"] = kids
    return out


def scene_look(index, th):
    """The race's sky, fog, ambient light and sun, for the preview of road `index`."""
    top, horizon, _ = th["sky"]
    fog_col, fs, fe = th["fog"]
    end = min(fe, PREVIEW_FAR)
    sun_rot, sun_col, sun_int = th["sun"]
    return {"x": 500 - 250 * index, "skyTop": top, "skyHorizon": horizon,
            "skyBottom": [r2(0.5 * g + 0.5 * f) for g, f in zip(th["ground"], fog_col)],
            "fogColor": fog_col, "fogStart": r2(fs * end / fe), "fogEnd": r2(end), "ambient": th["ambient"],
            "sunRotation": sun_rot, "sunColor": sun_col, "sunIntensity": sun_int}


def make_previews(menu_path):
    with open(menu_path) as f:
        menu = json.load(f)
    holder = None
    stack = list(menu["objects"])
    while stack:
        o = stack.pop()
        if o.get("name") == "RoadPreviews":
            holder = o
        stack.extend(o.get("children", []))
    if holder is None:
        sys.exit("no RoadPreviews in " + menu_path)
    keep = [c for c in holder.get("children", []) if not c.get("name", "").startswith("RoadPreview")]
    previews, looks = [], []
    for i, th in enumerate(THEMES):
        rng = random.Random(2000 + i)
        # From behind the camera (10 m before the origin) to the end of its range, short of the showroom.
        blocks = [preview_block(make_block("Road%d" % k, "straight", th, rng, (0, 0, STRAIGHT_LEN * k - 50)))
                  for k in range(PREVIEW_BLOCKS)]
        previews.append({"name": "RoadPreview%d" % i, "position": [500 - 250 * i, 0, -290], "children": blocks})
        looks.append(scene_look(i, th))
    holder["children"] = previews + keep
    holder["components"] = [{"type": "RoadPreviewLook", "looks": looks}]
    with open(menu_path, "w") as f:
        f.write(json.dumps(menu, indent=1) + "\n")
    print(menu_path, os.path.getsize(menu_path))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "assets", "scenes")
    os.makedirs(out, exist_ok=True)
    for i, th in enumerate(THEMES):
        scene = make_scene(i, th)
        path = os.path.join(out, "GameLevel%02d.json" % (i + 1))
        with open(path, "w") as f:
            json.dump(scene, f, separators=(",", ":"))
            f.write("\n")
        print(path, os.path.getsize(path))
    menu = os.path.join(out, "MenuLevel.json")
    if os.path.exists(menu):
        make_previews(menu)
    else:
        print("no", menu, "- road previews not written")


if __name__ == "__main__":
    main()
