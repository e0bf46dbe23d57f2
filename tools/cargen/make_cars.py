#!/usr/bin/env python3
"""Writes the eleven player car models to assets/Entity/<name>.json.

Each car is a few parameters (size, stance, colours, tuning) plus a body style
that stacks boxes and wedges into a recognisable low-poly shape. The output is
committed; run this again after changing a car:

  python3 tools/cargen/make_cars.py [CAR ...] [CAR:key=value;key=value ...]

Names limit the cars written; NAME:key=value overrides a parameter for one run
(values in JSON), which is how tune_cars.py tries tunings. Figures and the
rating-order check: build-*/bench/cars/bench_cars; pictures: kl_car_shot.
"""
import json
import math
import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
OUT_DIR = os.path.join(ROOT, "assets", "Entity")

GLASS = [0.12, 0.16, 0.22, 1]
TRIM = [0.11, 0.11, 0.12, 1]
GREY = [0.45, 0.46, 0.48, 1]
CHROME = [0.75, 0.76, 0.78, 1]
HEAD = [1, 0.97, 0.85, 1]
TAIL = [0.78, 0.05, 0.03, 1]
AMBER = [1.0, 0.55, 0.05, 1]
WHITE = [0.93, 0.93, 0.92, 1]
RED = [0.9, 0.06, 0.05, 1]
BLUE = [0.1, 0.25, 0.95, 1]
PIPE = [0.32, 0.32, 0.34, 1]


def r3(v):
    return [round(float(x), 3) for x in v]


def box(c, s, col, rot=None):
    d = {"center": r3(c), "size": r3(s), "color": col}
    if rot:
        d["rotation"] = rot
    return {"box": d}


def wedge(c, s, front, col, rot=None):
    d = {"center": r3(c), "size": r3(s), "frontHeight": front, "color": col}
    if rot:
        d["rotation"] = rot
    return {"wedge": d}


def cyl(c, r, h, axis, seg, col):
    return {"cylinder": {"center": r3(c), "radius": round(r, 3), "height": round(h, 3), "axis": axis,
                         "segments": seg, "color": col}}


# ---------------------------------------------------------------- body styles

def lamps_and_bumpers(p, parts, zf, zr, lamp_y, tail_y):
    W, bot = p["W"], p["bottom"]
    hw = W / 2
    # Bumpers and the dark underside that hides the gap above the wheels.
    parts.append(box([0, bot + 0.09, zf - 0.02], [W + 0.04, 0.18, 0.16], p.get("bumper", TRIM)))
    parts.append(box([0, bot + 0.09, zr + 0.02], [W + 0.04, 0.18, 0.16], p.get("bumper", TRIM)))
    parts.append(box([0, bot - 0.03, (zf + zr) / 2], [W - 0.16, 0.08, (zf - zr) - 0.3], TRIM))
    # Grille between the headlamps.
    parts.append(box([0, lamp_y - 0.04, zf + 0.005], [W * 0.38, 0.14, 0.03], p.get("grille", TRIM)))
    lw = p.get("lampW", 0.32)
    for s in (-1, 1):
        parts.append(box([s * (hw - lw / 2 - 0.06), lamp_y, zf + 0.01], [lw, 0.12, 0.03], HEAD))
        parts.append(box([s * (hw - 0.2), tail_y, zr - 0.01], [0.3, 0.13, 0.03], TAIL))
        # Side indicator and mirror.
        parts.append(box([s * (hw + 0.005), lamp_y, zf - 0.18], [0.02, 0.05, 0.12], AMBER))
    # Number plates.
    parts.append(box([0, bot + 0.1, zf + 0.065], [0.46, 0.11, 0.02], WHITE))
    parts.append(box([0, tail_y - 0.12, zr - 0.02], [0.46, 0.11, 0.02], WHITE))


def mirrors(p, parts, y, z, col):
    for s in (-1, 1):
        parts.append(box([s * (p["W"] / 2 + 0.07), y, z], [0.12, 0.09, 0.12], col))


def greenhouse(p, parts, z_ws, z_back, belt, roof, ws_run, rw_run, col, inset=0.16, pillar=True):
    """Glass cabin from the windscreen foot z_ws back to the rear window foot
    z_back; roof slab and pillars in the body colour."""
    cw = p["W"] - inset
    h = roof - belt
    top_f = z_ws - ws_run
    top_r = z_back + rw_run
    yc = belt + h / 2
    parts.append(wedge([0, yc, z_ws - ws_run / 2], [cw, h, ws_run], 0.0, GLASS))
    parts.append(box([0, yc - 0.02, (top_f + top_r) / 2], [cw, h - 0.04, top_f - top_r], GLASS))
    if rw_run > 0.02:
        parts.append(wedge([0, yc, z_back + rw_run / 2], [cw, h, rw_run], 0.0, GLASS, [0, 180, 0]))
    parts.append(box([0, roof - 0.03, (top_f + top_r) / 2], [cw + 0.02, 0.06, top_f - top_r + 0.04], col))
    if pillar:
        # B pillars, and C pillars at the back of the side glass.
        for z in ([(top_f + top_r) / 2] if top_f - top_r > 1.0 else []) + [top_r + 0.06]:
            parts.append(box([0, yc - 0.02, z], [cw + 0.02, h - 0.05, 0.1], col))
    return top_f, top_r


def style_sedan(p):
    """Three-box saloon: bonnet, cabin, boot."""
    L, W, bot, belt, roof = p["L"], p["W"], p["bottom"], p["belt"], p["roof"]
    col = p["color"]
    zf, zr = L / 2, -L / 2
    parts = [box([0, (bot + belt) / 2, 0], [W, belt - bot, L], col)]
    z_ws = zf - p["hood"]
    z_back = zr + p["trunk"]
    # Bonnet slopes down to the nose a little.
    parts.append(wedge([0, belt + 0.03, (zf + z_ws) / 2 + 0.02], [W - 0.02, 0.06, zf - z_ws], 0.2, col))
    top_f, top_r = greenhouse(p, parts, z_ws, z_back, belt, roof, p["ws"], p["rw"], p.get("roofColor", col))
    if p.get("stripe"):
        for s in (-1, 1):
            parts.append(box([s * (W / 2 + 0.005), (bot + belt) / 2 + 0.03, 0], [0.02, 0.12, L - 0.5], p["stripe"]))
    mirrors(p, parts, belt + 0.1, z_ws - 0.1, col)
    lamps_and_bumpers(p, parts, zf, zr, belt - 0.12, belt - 0.12)
    return parts


def style_hatch(p):
    """Hatchback: short bonnet, cabin to a near-upright tailgate."""
    L, W, bot, belt, roof = p["L"], p["W"], p["bottom"], p["belt"], p["roof"]
    col = p["color"]
    zf, zr = L / 2, -L / 2
    parts = [box([0, (bot + belt) / 2, 0], [W, belt - bot, L], col)]
    z_ws = zf - p["hood"]
    parts.append(wedge([0, belt + 0.03, (zf + z_ws) / 2 + 0.02], [W - 0.02, 0.06, zf - z_ws], 0.2, col))
    greenhouse(p, parts, z_ws, zr + 0.06, belt, roof, p["ws"], p["rw"], col)
    # Roof spoiler over the tailgate.
    parts.append(box([0, roof - 0.02, zr + 0.16], [W - 0.2, 0.05, 0.28], TRIM))
    if p.get("stripe"):
        for s in (-1, 1):
            parts.append(box([s * (W / 2 + 0.005), bot + 0.1, 0], [0.02, 0.08, L - 0.4], p["stripe"]))
        parts.append(box([0.25, belt + 0.065, (zf + z_ws) / 2], [0.18, 0.02, zf - z_ws - 0.1], p["stripe"]))
        parts.append(box([-0.25, belt + 0.065, (zf + z_ws) / 2], [0.18, 0.02, zf - z_ws - 0.1], p["stripe"]))
    mirrors(p, parts, belt + 0.1, z_ws - 0.1, col)
    lamps_and_bumpers(p, parts, zf, zr, belt - 0.12, belt - 0.05)
    return parts


def style_coupe(p):
    """Low two-door: long bonnet, fastback glass, short tail with a lip."""
    L, W, bot, belt, roof = p["L"], p["W"], p["bottom"], p["belt"], p["roof"]
    col = p["color"]
    zf, zr = L / 2, -L / 2
    parts = [box([0, (bot + belt) / 2, 0], [W, belt - bot, L], col)]
    z_ws = zf - p["hood"]
    parts.append(wedge([0, belt + 0.03, (zf + z_ws) / 2 + 0.02], [W - 0.02, 0.06, zf - z_ws], 0.1, col))
    # Bonnet vents / stripes.
    if p.get("stripe"):
        for x in (-0.18, 0.18):
            parts.append(box([x, belt + 0.065, 0.0], [0.16, 0.02, L - 0.2], p["stripe"]))
    greenhouse(p, parts, z_ws, zr + p["trunk"], belt, roof, p["ws"], p["rw"], p.get("roofColor", col),
               inset=0.22)
    # Boot lip spoiler.
    parts.append(box([0, belt + 0.05, zr + 0.12], [W - 0.1, 0.06, 0.2], p.get("lip", col)))
    # Side skirts.
    for s in (-1, 1):
        parts.append(box([s * (W / 2 + 0.01), bot + 0.04, 0], [0.04, 0.08, L * 0.45], TRIM))
    mirrors(p, parts, belt + 0.08, z_ws - 0.1, col)
    lamps_and_bumpers(p, parts, zf, zr, belt - 0.1, belt - 0.08)
    return parts


def style_sport(p):
    """Mid-engine wedge: low nose, cab forward, engine deck, big rear wing."""
    L, W, bot, belt, roof = p["L"], p["W"], p["bottom"], p["belt"], p["roof"]
    col, acc = p["color"], p["accent"]
    zf, zr = L / 2, -L / 2
    parts = []
    # Nose wedge rising toward the cabin, then the full-height rear section.
    nose = 1.3
    parts.append(wedge([0, (bot + belt) / 2, zf - nose / 2], [W, belt - bot, nose], 0.45, col))
    parts.append(box([0, (bot + belt) / 2, (zf - nose + zr) / 2], [W, belt - bot, L - nose], col))
    z_ws = zf - p["hood"]
    greenhouse(p, parts, z_ws, zr + p["trunk"], belt, roof, p["ws"], p["rw"], acc, inset=0.42, pillar=False)
    # Engine deck with dark slats.
    for i in range(3):
        parts.append(box([0, belt + 0.015, zr + 0.35 + i * 0.2], [W - 0.6, 0.03, 0.08], TRIM))
    # Side intakes.
    for s in (-1, 1):
        parts.append(box([s * (W / 2 + 0.005), bot + 0.22, -0.2], [0.02, 0.16, 0.7], TRIM))
        parts.append(box([s * (W / 2 + 0.01), bot + 0.03, 0], [0.04, 0.06, L * 0.5], acc))
    # Rear wing on two struts.
    for s in (-1, 1):
        parts.append(box([s * 0.55, belt + 0.14, zr + 0.25], [0.06, 0.28, 0.12], acc))
    parts.append(box([0, belt + 0.3, zr + 0.22], [W - 0.1, 0.05, 0.38], acc))
    for s in (-1, 1):
        parts.append(box([s * (W / 2 - 0.06), belt + 0.23, zr + 0.22], [0.04, 0.18, 0.42], acc))
    # Front splitter.
    parts.append(box([0, bot + 0.02, zf - 0.05], [W - 0.05, 0.04, 0.25], acc))
    mirrors(p, parts, belt + 0.08, z_ws - 0.15, col)
    # Lamps: low on the nose, a light strip at the back.
    hw = W / 2
    for s in (-1, 1):
        parts.append(box([s * (hw - 0.28), bot + 0.22, zf - 0.22], [0.34, 0.06, 0.14], HEAD, [-20, 0, 0]))
    parts.append(box([0, belt - 0.1, zr - 0.01], [W - 0.3, 0.08, 0.03], TAIL))
    parts.append(box([0, bot + 0.1, zr + 0.02], [W + 0.02, 0.2, 0.14], TRIM))
    parts.append(box([0, bot - 0.03, 0], [W - 0.2, 0.08, L - 0.5], TRIM))
    for x in (-0.15, 0.15):
        parts.append(cyl([x, bot + 0.1, zr - 0.04], 0.05, 0.12, "z", 8, CHROME))
    return parts


def style_pickup(p):
    """Cab with a short bonnet and an open bed behind it."""
    L, W, bot, belt, roof = p["L"], p["W"], p["bottom"], p["belt"], p["roof"]
    col = p["color"]
    zf, zr = L / 2, -L / 2
    bed = p["bed"]
    z_cab_back = zr + bed
    parts = []
    # Front and cab lower body.
    parts.append(box([0, (bot + belt) / 2, (zf + z_cab_back) / 2], [W, belt - bot, zf - z_cab_back], col))
    z_ws = zf - p["hood"]
    parts.append(wedge([0, belt + 0.03, (zf + z_ws) / 2], [W - 0.02, 0.06, zf - z_ws], 0.5, col))
    greenhouse(p, parts, z_ws, z_cab_back, belt, roof, p["ws"], 0.0, col, inset=0.12)
    # Cab back wall with its small window.
    parts.append(box([0, (belt + roof) / 2, z_cab_back + 0.03], [W - 0.1, roof - belt, 0.06], col))
    parts.append(box([0, (belt + roof) / 2 + 0.03, z_cab_back - 0.005], [W * 0.5, 0.22, 0.02], GLASS))
    # Bed: floor, sides, tailgate.
    floor_y = bot + 0.22
    parts.append(box([0, floor_y, zr + bed / 2], [W - 0.1, 0.06, bed - 0.02], p["bedColor"]))
    parts.append(box([0, (bot + floor_y) / 2, zr + bed / 2], [W - 0.12, floor_y - bot, bed - 0.1], TRIM))
    side_h = belt - bot
    for s in (-1, 1):
        parts.append(box([s * (W / 2 - 0.04), (bot + belt) / 2, zr + bed / 2], [0.08, side_h, bed], col))
        parts.append(box([s * (W / 2 - 0.04), belt + 0.015, zr + bed / 2], [0.1, 0.03, bed], TRIM))
    parts.append(box([0, (floor_y + belt) / 2, zr + 0.04], [W - 0.1, belt - floor_y, 0.08], col))
    # Roll bar over the bed front.
    for s in (-1, 1):
        parts.append(box([s * (W / 2 - 0.1), belt + 0.25, z_cab_back - 0.12], [0.07, 0.5, 0.07], CHROME))
    parts.append(box([0, belt + 0.48, z_cab_back - 0.12], [W - 0.14, 0.07, 0.07], CHROME))
    # Roof lamps.
    for x in (-0.45, -0.15, 0.15, 0.45):
        parts.append(box([x, roof + 0.03, z_ws - p["ws"] - 0.1], [0.14, 0.07, 0.08], AMBER))
    mirrors(p, parts, belt + 0.12, z_ws - 0.1, TRIM)
    lamps_and_bumpers(p, parts, zf, zr, belt - 0.14, belt - 0.12)
    # Chrome bumpers for the working look.
    parts.append(box([0, bot + 0.1, zf + 0.01], [W + 0.06, 0.2, 0.14], CHROME))
    return parts


def style_van(p):
    """Tall box with a short sloped nose and a sliding-door line."""
    L, W, bot, belt, roof = p["L"], p["W"], p["bottom"], p["belt"], p["roof"]
    col = p["color"]
    zf, zr = L / 2, -L / 2
    nose = p["hood"]
    parts = []
    parts.append(box([0, (bot + belt) / 2, 0], [W, belt - bot, L], col))
    z_ws = zf - nose
    # Cargo box from behind the windscreen to the back.
    parts.append(box([0, (belt + roof) / 2, (z_ws - p["ws"] + zr) / 2], [W, roof - belt, z_ws - p["ws"] - zr], col))
    parts.append(wedge([0, belt + 0.03, (zf + z_ws) / 2], [W - 0.02, 0.06, nose], 0.3, col))
    parts.append(wedge([0, (belt + roof) / 2, z_ws - p["ws"] / 2], [W - 0.08, roof - belt, p["ws"]], 0.0, GLASS))
    # Side windows of the cab, a sliding door gap, the stripe.
    for s in (-1, 1):
        x = s * (W / 2 + 0.005)
        parts.append(box([x, belt + 0.3, z_ws - p["ws"] - 0.45], [0.02, 0.42, 0.7], GLASS))
        parts.append(box([x, belt + 0.32, z_ws - p["ws"] - 1.5], [0.02, 0.38, 0.9], GLASS))
        parts.append(box([x, (bot + roof) / 2 + 0.05, z_ws - p["ws"] - 0.95], [0.02, roof - bot - 0.3, 0.03], TRIM))
        parts.append(box([x, belt - 0.08, -0.2], [0.02, 0.14, L - 0.3], p["stripe"]))
    # Rear doors with windows.
    parts.append(box([0, belt + 0.33, zr - 0.005], [W - 0.4, 0.4, 0.02], GLASS))
    parts.append(box([0, (bot + roof) / 2, zr - 0.01], [0.03, roof - bot - 0.1, 0.02], TRIM))
    # Roof rack.
    parts.append(box([0, roof + 0.05, -0.3], [W - 0.3, 0.04, L * 0.5], GREY))
    for z in (-1.3, 0.7):
        parts.append(box([0, roof + 0.02, z], [W - 0.2, 0.06, 0.06], GREY))
    mirrors(p, parts, belt + 0.2, z_ws - 0.15, TRIM)
    lamps_and_bumpers(p, parts, zf, zr, belt - 0.12, belt + 0.1)
    return parts


STYLES = {"sedan": style_sedan, "hatch": style_hatch, "coupe": style_coupe, "sport": style_sport,
          "pickup": style_pickup, "van": style_van}


# ------------------------------------------------------------ roof extras

def light_bar(p, parts, roof, z, wide=True):
    w = 1.2 if wide else 0.9
    parts.append(box([0, roof + 0.03, z], [w + 0.06, 0.06, 0.3], TRIM))
    parts.append(box([-w / 4 - 0.02, roof + 0.1, z], [w / 2 - 0.04, 0.1, 0.24], RED))
    parts.append(box([w / 4 + 0.02, roof + 0.1, z], [w / 2 - 0.04, 0.1, 0.24], BLUE))
    parts.append(box([0, roof + 0.09, z], [0.08, 0.08, 0.2], WHITE))


def police_doors(p, parts, col):
    W, bot, belt = p["W"], p["bottom"], p["belt"]
    for s in (-1, 1):
        parts.append(box([s * (W / 2 + 0.006), (bot + belt) / 2 + 0.04, 0.05], [0.02, belt - bot - 0.14, 1.6], col))


def taxi_extras(p, parts, roof, z):
    parts.append(box([0, roof + 0.04, z], [0.7, 0.08, 0.26], TRIM))
    parts.append(wedge([0, roof + 0.15, z], [0.66, 0.16, 0.24], 1.0, WHITE))
    parts.append(box([0, roof + 0.15, z + 0.125], [0.56, 0.1, 0.01], [0.95, 0.75, 0.05, 1]))
    parts.append(box([0, roof + 0.15, z - 0.125], [0.56, 0.1, 0.01], [0.95, 0.75, 0.05, 1]))
    # Chequered band along both sides.
    W, belt = p["W"], p["belt"]
    n = 14
    seg = (p["L"] - 1.6) / n
    for s in (-1, 1):
        for i in range(n):
            colr = TRIM if i % 2 == 0 else WHITE
            parts.append(box([s * (W / 2 + 0.006), belt - 0.06, -0.05 + (i - n / 2 + 0.5) * seg], [0.02, 0.07, seg], colr))


# ------------------------------------------------------------------ the cars
# Tuning (measured with bench_cars; tune_cars.py searches the numbers):
# - top speed is the rev limit in top gear, so "top" sets the final drive;
#   drag only has to stay low enough for the car to get there;
# - 0-100 km/h follows maxTork until the driven tyres spin; the centre of mass
#   toward the driven axle (comOffset z) raises that limit;
# - braking distance follows brakeTork (the tyres carry it, so mass barely counts);
# - cornering grip is the sideways friction factor; the yaw damping
#   (overSteerRecoverPower) is higher on the rear-driven cars so that a held
#   turn on the throttle never swaps ends. The centre of mass sits below the
#   wheel centres, so the bodies do not roll over in turns.
CARS = [
    dict(name="6A3", style="sedan", L=4.1, W=1.66, bottom=0.3, belt=0.82, roof=1.4, hood=1.05, trunk=0.8,
         ws=0.55, rw=0.4, color=[0.55, 0.68, 0.78, 1], roofColor=[0.92, 0.92, 0.88, 1], bumper=CHROME,
         wheelbase=2.45, track=1.42, radius=0.3, wheelW=0.19, hub=[0.62, 0.62, 0.64, 1],
         mass=1050, maxTork=1112, brakeTork=10640, msteer=30, assist=1, drag=1.6, drive="DT_FWD",
         top=172, gears=[3.3, 1.9, 1.28, 0.96], maxRpm=6000, com=[0, -0.3, 0.1], spring=6000, damping=4200,
         fwd=1.0, side=0.926),
    dict(name="2Pickup", style="pickup", L=5.1, W=1.86, bottom=0.42, belt=1.08, roof=1.78, hood=1.3, bed=1.75,
         ws=0.5, color=[0.2, 0.34, 0.22, 1], bedColor=[0.25, 0.2, 0.15, 1],
         wheelbase=3.1, track=1.6, radius=0.4, wheelW=0.26, hub=[0.35, 0.35, 0.37, 1],
         muzzlePitch=0.15, mass=2100, maxTork=1080, brakeTork=12280, msteer=26, assist=1, drag=2.8, drive="DT_RWD",
         top=155, gears=[3.1, 1.85, 1.2, 0.88], maxRpm=5200, com=[0, -0.55, 0.2], spring=10500, damping=7000,
         fwd=1.0, side=0.899),
    dict(name="BTaxi", style="sedan", L=4.75, W=1.8, bottom=0.3, belt=0.86, roof=1.44, hood=1.25, trunk=0.95,
         ws=0.6, rw=0.5, color=[0.98, 0.76, 0.05, 1], lampW=0.36,
         wheelbase=2.75, track=1.54, radius=0.33, wheelW=0.21, hub=[0.7, 0.7, 0.72, 1],
         mass=1450, maxTork=1062, brakeTork=15082, msteer=30, assist=1, drag=2.2, drive="DT_RWD",
         top=176, gears=[3.2, 1.85, 1.25, 0.93], maxRpm=6000, com=[0, -0.35, -0.15], spring=7800, damping=5200,
         fwd=1.0, side=1.025, extra="taxi"),
    dict(name="ASedan", style="sedan", L=4.9, W=1.84, bottom=0.3, belt=0.86, roof=1.44, hood=1.35, trunk=1.0,
         ws=0.65, rw=0.55, color=[0.14, 0.18, 0.34, 1], grille=CHROME, stripe=CHROME, lampW=0.38,
         wheelbase=2.85, track=1.56, radius=0.34, wheelW=0.22, hub=[0.78, 0.78, 0.8, 1],
         mass=1500, maxTork=1030, brakeTork=14691, msteer=30, assist=1, drag=2.1, drive="DT_RWD",
         top=185, gears=[3.2, 1.85, 1.26, 0.94, 0.8], maxRpm=6200, com=[0, -0.35, -0.15], spring=8000, damping=5400,
         fwd=1.0, side=1.088),
    dict(name="4Van", style="van", L=4.95, W=1.9, bottom=0.36, belt=1.02, roof=2.05, hood=0.75,
         ws=0.55, color=[0.93, 0.93, 0.9, 1], stripe=[0.1, 0.45, 0.8, 1],
         wheelbase=3.0, track=1.62, radius=0.36, wheelW=0.23, hub=[0.55, 0.55, 0.57, 1],
         muzzlePitch=0.16, mass=1900, maxTork=1141, brakeTork=14105, msteer=28, assist=1, drag=2.6, drive="DT_RWD",
         top=192, gears=[3.3, 1.9, 1.3, 0.98, 0.8], maxRpm=6000, com=[0, -0.75, -0.15], spring=9800, damping=6600,
         fwd=1.0, side=1.015),
    dict(name="9Police", style="sedan", L=4.85, W=1.84, bottom=0.3, belt=0.86, roof=1.44, hood=1.3, trunk=1.0,
         ws=0.62, rw=0.52, color=[0.1, 0.1, 0.12, 1], roofColor=WHITE, lampW=0.36,
         wheelbase=2.85, track=1.56, radius=0.34, wheelW=0.22, hub=[0.4, 0.4, 0.42, 1],
         mass=1600, maxTork=1236, brakeTork=15707, msteer=31, assist=1, drag=2.0, drive="DT_RWD",
         top=202, gears=[3.2, 1.85, 1.26, 0.95, 0.8], maxRpm=6400, com=[0, -0.38, -0.15], spring=8600, damping=5800,
         fwd=1.05, side=1.133, extra="police"),
    dict(name="8Coupe", style="coupe", L=4.4, W=1.8, bottom=0.26, belt=0.76, roof=1.26, hood=1.45, trunk=0.6,
         ws=0.7, rw=0.75, color=[0.78, 0.07, 0.07, 1], roofColor=[0.1, 0.1, 0.11, 1], stripe=WHITE, lip=TRIM,
         wheelbase=2.6, track=1.54, radius=0.33, wheelW=0.24, hub=[0.8, 0.8, 0.82, 1],
         muzzleVolume=0.14, mass=1300, maxTork=1278, brakeTork=17426, msteer=32, assist=1, drag=1.9, drive="DT_RWD",
         top=208, gears=[3.2, 1.9, 1.3, 1.0, 0.82], maxRpm=6800, com=[0, -0.32, -0.15], spring=7200, damping=4800,
         fwd=1.12, side=1.225),
    dict(name="5Golf", style="hatch", L=3.95, W=1.76, bottom=0.3, belt=0.84, roof=1.44, hood=0.95,
         ws=0.6, rw=0.4, color=[0.15, 0.55, 0.3, 1], stripe=WHITE,
         wheelbase=2.55, track=1.52, radius=0.32, wheelW=0.21, hub=[0.8, 0.8, 0.82, 1],
         mass=1150, maxTork=1341, brakeTork=16527, msteer=33, assist=1, drag=1.8, drive="DT_FWD",
         top=216, gears=[3.3, 1.95, 1.34, 1.03, 0.84], maxRpm=7000, com=[0, -0.32, 0.3], spring=6600, damping=4400,
         fwd=1.08, side=1.131),
    dict(name="7Coupe", style="coupe", L=4.55, W=1.86, bottom=0.25, belt=0.74, roof=1.22, hood=1.6, trunk=0.45,
         ws=0.75, rw=0.95, color=[0.4, 0.12, 0.55, 1], stripe=[0.95, 0.72, 0.15, 1],
         wheelbase=2.7, track=1.6, radius=0.34, wheelW=0.26, hub=[0.2, 0.2, 0.22, 1],
         muzzleVolume=0.16, mass=1350, maxTork=1304, brakeTork=16059, msteer=32, assist=1, drag=1.2, drive="DT_RWD",
         top=222, gears=[3.2, 1.95, 1.36, 1.05, 0.84], maxRpm=7200, com=[0, -0.3, -0.25], spring=7400, damping=5000,
         fwd=1.35, side=1.307),
    dict(name="3PoliceCar", style="coupe", L=4.7, W=1.88, bottom=0.26, belt=0.78, roof=1.3, hood=1.5, trunk=0.55,
         ws=0.72, rw=0.85, color=[0.08, 0.16, 0.42, 1], roofColor=WHITE, stripe=WHITE, lip=TRIM,
         wheelbase=2.8, track=1.62, radius=0.34, wheelW=0.26, hub=[0.3, 0.3, 0.32, 1],
         muzzleVolume=0.16, mass=1500, maxTork=2251, brakeTork=17271, msteer=32, assist=1, drag=1.6, drive="DT_4WD",
         top=236, gears=[3.2, 1.95, 1.38, 1.08, 0.86], maxRpm=7200, com=[0, -0.32, 0.05], spring=8000, damping=5400,
         fwd=1.1, side=1.12, extra="police"),
    dict(name="1Sport", style="sport", L=4.5, W=2.0, bottom=0.22, belt=0.78, roof=1.14, hood=1.55, trunk=1.25,
         ws=0.8, rw=0.5, color=[0.98, 0.42, 0.02, 1], accent=[0.08, 0.08, 0.09, 1],
         wheelbase=2.7, track=1.7, radius=0.35, wheelW=0.3, hub=[0.85, 0.75, 0.2, 1],
         muzzleVolume=0.2, muzzlePitch=0.25, mass=1350, maxTork=2651, brakeTork=16724, msteer=32, assist=1, drag=1.35, drive="DT_4WD",
         top=290, gears=[3.3, 2.05, 1.45, 1.13, 0.9, 0.76], maxRpm=7800, com=[0, -0.3, 0.0], spring=7600, damping=5200,
         fwd=1.15, side=1.232),
]


# Engine loop per car: a small four (saloons, hatch, taxi), a big V8 (pickup,
# van, the police saloon) or a high-revving six (coupés, the sports cars).
ENGINE_CLIPS = {
    "6A3": "Sounds/engine_small", "5Golf": "Sounds/engine_small", "BTaxi": "Sounds/engine_small",
    "ASedan": "Sounds/engine_small", "2Pickup": "Sounds/engine_large", "4Van": "Sounds/engine_large",
    "9Police": "Sounds/engine_large", "8Coupe": "Sounds/engine_sport", "7Coupe": "Sounds/engine_sport",
    "3PoliceCar": "Sounds/engine_sport", "1Sport": "Sounds/engine_sport",
}


def extras(p, parts):
    kind = p.get("extra")
    roof = p["roof"]
    zf = p["L"] / 2
    if kind == "taxi":
        top_z = zf - p["hood"] - p["ws"] - 0.45
        taxi_extras(p, parts, roof, top_z)
    elif kind == "police":
        top_z = zf - p["hood"] - p["ws"] - 0.35
        light_bar(p, parts, roof, top_z, wide=p["style"] == "sedan")
        police_doors(p, parts, WHITE)
        # Push bar.
        parts.append(box([0, p["bottom"] + 0.22, zf + 0.12], [0.9, 0.3, 0.05], TRIM))


def wheel_mesh(p):
    r, w = p["radius"], p["wheelW"]
    return {"parts": [
        cyl([0, 0, 0], r, w, "x", 14, [0.08, 0.08, 0.08, 1]),
        cyl([0, 0, 0], r * 0.6, w + 0.015, "x", 10, p["hub"]),
        box([0, 0, 0], [w + 0.02, 0.05, r * 0.95], [0.5, 0.5, 0.52, 1]),
    ]}


def rest_drop(p):
    # Spring force = (compression + preload) x springRate; at rest each wheel carries
    # a quarter of the weight, which sets how far below its mount the wheel sits.
    travel, preload = p.get("travel", 0.2), 0.05
    c = p["mass"] * 9.81 / 4 / p["spring"] - preload
    c = min(max(c, 0.1), 0.9)
    return travel * (1 - c)


def wheel_component(p):
    return {
        "type": "UniversalWheel",
        "radius": p["radius"],
        "suspensionTravel": p.get("travel", 0.2),
        "springRate": p["spring"],
        "springPreload": 0.05,
        "damping": p["damping"],
        "mass": 15,
        "collisionMask": 1,
        "forwardFrictionCoef": p["fwd"],
        "forwardSlipCoef": 1,
        "sidewayFrictionCoef": p["side"],
        "sidewaySlipCoef": 1,
        "maxSideForce": 0,
        "maxForwardForce": 0,
        "forwardFrictionVars": [1.5, 1.5, 1.0, -1.0],
        "sidewaysFrictionVars": [0.714, 1.4, 1.0, -0.2],
        "drawDebugLines": True,
        "fluentWheelMovement": True,
        "visualWheelMoveSpeed": 0.5,
    }


def gear_ratios(p):
    # The final drive puts the rev limit in top gear at the car's top speed:
    # km/h = rpm x (radius x 2 pi x 60 / 1000) / (final x top gear).
    gears = p["gears"]
    kmh_per_rpm = p["radius"] * 6.2831855 * 60 / 1000
    final = p["maxRpm"] * kmh_per_rpm / (p["top"] * gears[-1])
    return [round(final, 3)] + gears


def exhaust_points(W, L, bottom, twin):
    """Tailpipe mouths at the back under the bumper: two for the sports car, else one on the right."""
    xs = (-0.22 * W, 0.22 * W) if twin else (0.28 * W,)
    return [(x, bottom + 0.01, -L / 2 - 0.1) for x in xs]


def exhaust_parts(points):
    """The pipes in the body mesh."""
    return [cyl((x, y, z + 0.11), 0.05, 0.22, "z", 8, PIPE) for x, y, z in points]


def muzzles(points):
    """The backfire flames "Muzzles": hidden until the car backfires. A glowing orange
    plume with a hot yellow core per pipe, drawn additively so it reads at night and by day."""
    def plume(name, x, y, z):
        return {"name": name, "position": r3([x, y, z]), "children": [
            {"name": "outer", "scale": [1, 1, 3.4], "components": [
                {"type": "MeshRenderer", "castShadows": False, "receiveShadows": False,
                 "material": {"shader": "additive", "color": [1, 1, 1, 1]},
                 "mesh": {"parts": [{"sphere": {"center": [0, 0, -0.1], "radius": 0.11, "segments": 10, "rings": 6,
                                                "color": [1.0, 0.38, 0.06, 1]}}]}}]},
            {"name": "core", "scale": [1, 1, 3.0], "components": [
                {"type": "MeshRenderer", "castShadows": False, "receiveShadows": False,
                 "material": {"shader": "additive", "color": [1, 1, 1, 1]},
                 "mesh": {"parts": [{"sphere": {"center": [0, 0, -0.06], "radius": 0.055, "segments": 8, "rings": 5,
                                                "color": [1.0, 0.85, 0.5, 1]}}]}}]}]}
    return {"name": "Muzzles", "children": [plume("flame%d" % (i + 1), *pt) for i, pt in enumerate(points)]}


def devtools_components():
    # The statistics overlay and the keypad keys; the car enables them only for developer runs (--dev).
    return [{"type": "Statistics", "ShowGUI": True, "ShowDriftScore": True},
            {"type": "MyDebug", "DebugForce": 15000, "MaxSpeed": 300}]


def build(p):
    parts = STYLES[p["style"]](p)
    extras(p, parts)
    L, W = p["L"], p["W"]
    pipes = exhaust_points(W, L, p["bottom"], p["style"] == "sport")
    parts += exhaust_parts(pipes)
    drop = rest_drop(p)
    mount_y = round(p["radius"] + drop, 3)
    hx = p["track"] / 2
    hz = p["wheelbase"] / 2
    # Wheelbase sits a little forward of the middle on front-engined cars.
    zoff = 0.05 if p["style"] != "sport" else -0.05
    wheels = []
    for name, sx, sz in (("FrontTireL", -1, 1), ("FrontTireR", 1, 1), ("RearTireL", -1, -1), ("RearTireR", 1, -1)):
        wheels.append({
            "name": name,
            "position": r3([sx * hx, mount_y, sz * hz + zoff]),
            "components": [wheel_component(p)],
            "children": [{"name": "wheel", "position": r3([0, -drop, 0]),
                          "components": [{"type": "MeshRenderer", "mesh": wheel_mesh(p)}]}],
        })
    body_top = p["belt"] if p["style"] != "van" else p["belt"] + 0.5
    col_h = body_top - p["bottom"] + 0.1
    col_y = p["bottom"] + col_h / 2 - 0.05
    # Flares sit on the lamps the body style draws.
    head_off, tail_off = {"sedan": (-0.12, -0.12), "hatch": (-0.12, -0.05), "coupe": (-0.1, -0.08),
                          "pickup": (-0.14, -0.12), "van": (-0.12, 0.1), "sport": (None, -0.1)}[p["style"]]
    lamp_y = p["belt"] + head_off if head_off is not None else p["bottom"] + 0.22
    tail_y = p["belt"] + tail_off
    lamps = []
    for name, sx, sz, colr in (("flLight", -1, 1, [0.5, 0.5, 0.5, 1]), ("frLight", 1, 1, [0.5, 0.5, 0.5, 1]),
                               ("rlLight", -1, -1, [0.5, 0.05, 0, 1]), ("rrLight", 1, -1, [0.5, 0.05, 0, 1])):
        y = lamp_y if sz > 0 else tail_y
        x = sx * (W / 2 - 0.24)
        lamps.append({"name": name, "position": r3([x, y, sz * (L / 2 + 0.05)]),
                      "components": [{"type": "LampFlare", "color": colr, "brightness": 1, "size": 0.5}]})
    root = {
        "name": p["name"],
        "layer": 0,
        "components": [
            {"type": "RigidBody", "mass": p["mass"], "drag": 0, "angularDrag": 0.05, "sleepingAllowed": False},
            {"type": "PlayerCar", "msteer": p["msteer"], "steeringAssist": p["assist"], "maxTork": p["maxTork"],
             "brakeTork": p["brakeTork"], "underSteerRecoverPower": p.get("usr", 50),
             "overSteerRecoverPower": p.get("osr", 900 if p["drive"] == "DT_RWD" else 600), "comOffset": p["com"], "driveType": p["drive"],
             "minRpm": 900, "maxRpm": p["maxRpm"], "refRpm": round(p["maxRpm"] * 0.77),
             "rpmAcc": 16, "rpmSpeed": p.get("rpmSpeed", 1000), "gearRatios": gear_ratios(p), "mDragCoefficient": p["drag"],
             "slipThreshold": 1, "mHitClip1": "Sounds/hit_light", "mHitClip2": "Sounds/hit_heavy",
             "MuzzleClip": "Sounds/backfire", "MuzzleVolume": p.get("muzzleVolume", 0.1),
             "MuzzlePitch": p.get("muzzlePitch", 0.2), "MuzzleInterval": 0.1, "MuzzleLimit": 0.1,
             "Muzzles": "Muzzles"},
            {"type": "AudioSource", "clip": ENGINE_CLIPS[p["name"]], "loop": True, "playOnAwake": True,
             "volume": 0.6, "spatialBlend": 0},
            {"type": "AudioSource", "clip": "Sounds/tyre_squeal", "loop": True, "playOnAwake": False,
             "volume": 0.0, "spatialBlend": 0},
            {"type": "AudioSource", "clip": "Sounds/countdown_beep", "loop": False, "playOnAwake": False,
             "volume": 0.5, "pitch": 0.75, "spatialBlend": 0},
            *devtools_components(),
        ],
        "children": [
            {"name": "body", "components": [{"type": "MeshRenderer", "mesh": {"parts": parts}}]},
            collision_hull(W, L, col_y, col_h),
            *wheels,
            *lamps,
            blob_shadow("shadow", W, L),
            muzzles(pipes),
        ],
    }
    return {"type": "model", "root": root}


def collision_box(W, L, y, h):
    """The car's one solid collider, on the layer traffic and the player collide on."""
    return {"name": "collision", "layer": "carz", "position": r3([0, y, 0]),
            "components": [{"type": "BoxCollider", "size": r3([W, h, L])}]}


def collision_hull(W, L, y, h, front=(0.5, 0.9), rear=(0.3, 0.4), steps=5, lift=0.1, bumper=0, rake=0.35):
    """The player car's solid collider: the box with its corners rounded in plan (front
    and rear radii across and along the car), so a corner that clips a post or a car
    meets a slanted face and slides off it instead of hooking it and spinning the car
    round. Its bottom sits `lift` above the box's, so a kerb brushed at speed meets the
    wheels, not the hull's bottom edge (which threw the car into the air). Its ends are
    upright only up to `bumper` (a share of the height) and lean back `rake` metres to
    the top above that, like a bonnet and a boot: a post or a wall is met low, near the
    centre of mass, so a head-on hit stops the car instead of rearing it up over its
    tail and throwing it metres high."""
    ring = []
    for sx, sz, a0, (rx, rz) in ((1, 1, 0, front), (-1, 1, 90, front), (-1, -1, 180, rear), (1, -1, 270, rear)):
        cx, cz = sx * (W / 2 - rx), sz * (L / 2 - rz)
        for i in range(steps + 1):
            a = math.radians(a0 + 90 * i / steps)
            ring.append((cx + rx * math.cos(a), cz + rz * math.sin(a)))
    bottom, top = -h / 2 + lift, h / 2
    shorter = (L / 2 - rake) / (L / 2)
    verts = [r3([x, yy, z * k]) for yy, k in ((bottom, 1), (bottom + bumper * (top - bottom), 1), (top, shorter))
             for x, z in ring]
    n = len(ring)
    idx = []
    for i in range(1, n - 1):
        idx += [0, i + 1, i, 2 * n, 2 * n + i, 2 * n + i + 1]
    for ring0 in (0, n):
        for i in range(n):
            j = (i + 1) % n
            a, b = ring0 + i, ring0 + j
            idx += [a, b, n + b, a, n + b, n + a]
    return {"name": "collision", "layer": "carz", "position": r3([0, y, 0]),
            "components": [{"type": "MeshCollider", "vertices": verts, "indices": idx}]}


def blob_shadow(name, W, L):
    """A soft dark quad under the car that stays flat on the road."""
    return {"name": name, "position": [0, 0.03, 0], "rotation": [90, 0, 0],
            "components": [
                {"type": "MeshRenderer", "castShadows": False, "receiveShadows": False,
                 "material": {"shader": "transparent", "color": [0, 0, 0, 0.45]},
                 "mesh": {"parts": [{"quad": {"size": r3([W + 0.35, L + 0.45])}}]}},
                {"type": "PosKeeperBlob"}]}


def dump(doc):
    text = json.dumps(doc, indent=2)
    # Keep short number lists on one line.
    return re.sub(r"\[\s+([-0-9.,\s]+?)\s+\]", lambda m: "[" + ", ".join(x.strip() for x in m.group(1).split(",")) + "]",
                  text) + "\n"


def overrides():
    """NAME:key=value;... from the arguments after the car names, for trying tunings."""
    out = {}
    for arg in sys.argv[1:]:
        if ":" in arg:
            name, kv = arg.split(":", 1)
            for item in kv.split(";"):
                k, v = item.split("=")
                out.setdefault(name, {})[k] = json.loads(v)
    return out


def main():
    only = {a for a in sys.argv[1:] if ":" not in a}
    over = overrides()
    for p in CARS:
        p = dict(p, **over.get(p["name"], {}))
        if only and p["name"] not in only:
            continue
        path = os.path.join(OUT_DIR, p["name"] + ".json")
        with open(path, "w") as f:
            f.write(dump(build(p)))
        print("wrote", os.path.relpath(path, ROOT))
    if not only or "PlayerCar" in only:
        template_devtools()


def template_devtools():
    """PlayerCar.json is written by hand; only its developer components, its rounded
    collider (from the size of the box it was written with), its tailpipe and its
    backfire flames come from here."""
    path = os.path.join(OUT_DIR, "PlayerCar.json")
    with open(path) as f:
        doc = json.load(f)
    kids = doc["root"]["children"]
    for i, kid in enumerate(kids):
        if kid["name"] != "collision":
            continue
        comp = kid["components"][0]
        if comp["type"] == "BoxCollider":
            W, h, L = comp["size"]
        else:
            xs = [v[0] for v in comp["vertices"]]
            ys = [v[1] for v in comp["vertices"]]
            zs = [v[2] for v in comp["vertices"]]
            W, h, L = max(xs) - min(xs), max(ys) - min(ys), max(zs) - min(zs)
        if comp["type"] == "MeshCollider":
            h += 0.1  # undo the lift of the hull it was generated as
        kids[i] = collision_hull(W, L, kid["position"][1], h)
    body = next(k for k in kids if k["name"] == "body")["components"][0]["mesh"]["parts"]
    boxes = [part["box"] for part in body if "box" in part]
    W = max(b["size"][0] for b in boxes)
    L = max(b["size"][2] for b in boxes)
    bottom = min(b["center"][1] - b["size"][1] / 2 for b in boxes if abs(b["center"][2]) > L / 2 - 0.1)
    pipes = exhaust_points(W, L, bottom, False)
    body[:] = [part for part in body if part.get("cylinder", {}).get("color") != PIPE] + exhaust_parts(pipes)
    kids[:] = [k for k in kids if k["name"] != "Muzzles"] + [muzzles(pipes)]
    for c in doc["root"]["components"]:
        if c["type"] == "PlayerCar":
            c["Muzzles"] = "Muzzles"
    comps = [c for c in doc["root"]["components"] if c["type"] not in ("Statistics", "MyDebug")]
    doc["root"]["components"] = comps + devtools_components()
    with open(path, "w") as f:
        f.write(dump(doc))
    print("wrote", os.path.relpath(path, ROOT), "(developer components)")


if __name__ == "__main__":
    main()
