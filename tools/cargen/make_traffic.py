#!/usr/bin/env python3
"""Writes the twelve traffic car models and the default traffic car to
assets/Entity/<name>.json.

Same building blocks as the player cars (make_cars.py): a body style stacks boxes,
wedges and cylinders into one mesh. A traffic car differs in its parts: it rides on
the engine's WheelCollider, its visible wheels are separate objects the car moves
to the colliders' poses every frame, and it carries a sensor zone ahead of its nose
that makes it brake and change lane. Run again after changing a car:

  python3 tools/cargen/make_traffic.py [CAR ...]

Tuning: the car drives with a fixed motor torque per driven wheel up to its cruising
speed (targetSpeed, km/h) and only coasts above it, so acceleration is
wheels x maxTork / radius / mass and the speed is what targetSpeed says. Heavy
vehicles get little torque per kilogram and a low cruising speed.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_cars import (AMBER, BLUE, CHROME, GLASS, GREY, HEAD, RED, TAIL, TRIM, WHITE, blob_shadow, box,  # noqa: E402
                       collision_box, cyl, dump, greenhouse, lamps_and_bumpers, light_bar, mirrors, r3, style_hatch,
                       style_sedan, wedge)

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
OUT_DIR = os.path.join(ROOT, "assets", "Entity")

YELLOW = [0.98, 0.78, 0.06, 1]
DARK = [0.16, 0.17, 0.19, 1]
DIESEL = "Sounds/engine_diesel"  # the heavy vehicles; the rest use the petrol idle


# ---------------------------------------------------------------- body styles
# Every style returns (parts, lamp_y, tail_y): the mesh parts and the heights of
# the head and tail lamps, where the flares go.

def sedan(p):
    parts = style_sedan(p)
    return parts, p["belt"] - 0.12, p["belt"] - 0.12


def hatch(p):
    parts = style_hatch(p)
    return parts, p["belt"] - 0.12, p["belt"] - 0.05


def work_pickup(p):
    """Plain working pickup: cab, open bed with a toolbox, a ladder rack."""
    L, W, bot, belt, roof = p["L"], p["W"], p["bottom"], p["belt"], p["roof"]
    col = p["color"]
    zf, zr = L / 2, -L / 2
    bed = p["bed"]
    z_cab = zr + bed
    parts = [box([0, (bot + belt) / 2, (zf + z_cab) / 2], [W, belt - bot, zf - z_cab], col)]
    z_ws = zf - p["hood"]
    parts.append(wedge([0, belt + 0.04, (zf + z_ws) / 2], [W - 0.02, 0.08, zf - z_ws], 0.4, col))
    greenhouse(p, parts, z_ws, z_cab, belt, roof, p["ws"], 0.0, col, inset=0.12)
    parts.append(box([0, (belt + roof) / 2, z_cab + 0.03], [W - 0.1, roof - belt, 0.06], col))
    floor_y = bot + 0.25
    parts.append(box([0, floor_y, zr + bed / 2], [W - 0.12, 0.05, bed - 0.04], TRIM))
    parts.append(box([0, (bot + floor_y) / 2, zr + bed / 2], [W - 0.14, floor_y - bot, bed - 0.1], TRIM))
    for s in (-1, 1):
        parts.append(box([s * (W / 2 - 0.04), (bot + belt) / 2, zr + bed / 2], [0.08, belt - bot, bed], col))
    parts.append(box([0, (floor_y + belt) / 2, zr + 0.04], [W - 0.1, belt - floor_y, 0.08], col))
    # Toolbox across the bed front, ladder rack over the bed.
    parts.append(box([0, belt + 0.12, z_cab - 0.3], [W - 0.2, 0.3, 0.45], GREY))
    for z in (zr + 0.15, z_cab - 0.08):
        for s in (-1, 1):
            parts.append(box([s * (W / 2 - 0.06), (belt + roof + 0.1) / 2, z], [0.05, roof + 0.1 - belt, 0.05], GREY))
        parts.append(box([0, roof + 0.1, z], [W - 0.08, 0.05, 0.05], GREY))
    for s in (-1, 1):
        parts.append(box([s * (W / 2 - 0.06), roof + 0.13, (zr + z_cab) / 2 + 0.05], [0.05, 0.05, bed], GREY))
    mirrors(p, parts, belt + 0.12, z_ws - 0.1, TRIM)
    lamps_and_bumpers(p, parts, zf, zr, belt - 0.14, belt - 0.12)
    parts.append(box([0, bot + 0.1, zf + 0.01], [W + 0.06, 0.2, 0.14], CHROME))
    parts.append(box([0, bot + 0.1, zr - 0.01], [W + 0.06, 0.2, 0.14], CHROME))
    return parts, belt - 0.14, belt - 0.12


def block(p, parts, width, y0, y1, z0, z1, col):
    """A box from y0 to y1 and z0 to z1 with open wheel arches where the axles
    (p["arches"]) pass through its lower part, and a dark wheel well behind each."""
    top = p["archTop"]
    if not p.get("arches") or y0 >= top:
        parts.append(box([0, (y0 + y1) / 2, (z0 + z1) / 2], [width, y1 - y0, z1 - z0], col))
        return
    if y1 > top + 0.01:
        parts.append(box([0, (top + y1) / 2, (z0 + z1) / 2], [width, y1 - top, z1 - z0], col))
    a = p["radius"] + 0.15
    cuts = sorted(z for z in p["arches"] if z0 - a < z < z1 + a)
    z = z0
    for c in cuts:
        if c - a > z:
            parts.append(box([0, (y0 + top) / 2, (z + c - a) / 2], [width, top - y0, c - a - z], col))
        lo, hi = max(z0, c - a), min(z1, c + a)
        well = p["track"] - p["wheelW"] - 0.08
        parts.append(box([0, (y0 + top) / 2, (lo + hi) / 2], [well, top - y0, hi - lo], DARK))
        z = c + a
    if z < z1:
        parts.append(box([0, (y0 + top) / 2, (z + z1) / 2], [width, top - y0, z1 - z], col))


def front_cab(p, parts, z_front, z_back, col, roof, glass_top=None):
    """Forward-control cab (vans, trucks, ambulance): flat front with a big
    windscreen, side windows, a low bonnet step."""
    W, bot, belt = p["W"], p["bottom"], p["belt"]
    zf = z_front
    block(p, parts, W, bot, roof, z_back, zf, col)
    gt = glass_top if glass_top is not None else roof - 0.15
    # Windscreen sloped back a little, side windows of the cab doors.
    parts.append(box([0, (belt + gt) / 2, zf + 0.01], [W - 0.16, gt - belt, 0.03], GLASS, [-8, 0, 0]))
    for s in (-1, 1):
        parts.append(box([s * (W / 2 + 0.006), (belt + gt) / 2, zf - 0.55], [0.02, gt - belt - 0.02, 0.8], GLASS))
    mirrors(p, parts, belt + 0.25, zf - 0.15, TRIM)


def box_van(p):
    """Parcel van: squat nose, tall square cargo box, roller door at the back."""
    L, W, bot, belt, roof = p["L"], p["W"], p["bottom"], p["belt"], p["roof"]
    col, acc = p["color"], p["accent"]
    zf, zr = L / 2, -L / 2
    nose = p["hood"]
    z_cab = zf - nose
    parts = []
    # Nose with bonnet, then the cab and the box as one tall block.
    parts.append(box([0, (bot + belt) / 2, zf - nose / 2], [W - 0.06, belt - bot, nose], col))
    parts.append(wedge([0, belt + 0.06, zf - nose / 2], [W - 0.08, 0.12, nose], 0.2, col))
    front_cab(p, parts, z_cab, zr, col, roof, glass_top=belt + 0.75)
    # The box over the cab roof is a little wider, with a band in the accent colour.
    parts.append(box([0, roof - 0.05, (z_cab - 0.2 + zr) / 2], [W + 0.04, 0.1, z_cab - 0.2 - zr], acc))
    for s in (-1, 1):
        x = s * (W / 2 + 0.008)
        parts.append(box([x, belt - 0.05, (z_cab - 1.2 + zr) / 2], [0.02, 0.32, z_cab - 1.6 - zr], acc))
        parts.append(box([x, belt + 0.9, (z_cab - 1.2 + zr) / 2 - 0.2], [0.02, 0.5, 1.4], WHITE))
        parts.append(box([x, belt + 0.9, (z_cab - 1.2 + zr) / 2 - 0.2], [0.025, 0.22, 0.9], acc))
        # Sliding door line behind the cab.
        parts.append(box([x, (bot + roof) / 2, z_cab - 1.2], [0.02, roof - bot - 0.3, 0.03], TRIM))
    # Roller door slats.
    for i in range(5):
        parts.append(box([0, bot + 0.35 + i * (roof - bot - 0.55) / 5, zr - 0.01], [W - 0.3, 0.04, 0.02], GREY))
    lamps_and_bumpers(p, parts, zf, zr, belt - 0.12, belt - 0.05)
    return parts, belt - 0.12, belt - 0.05


def ambulance(p):
    """Box-body ambulance: van cab, white box with red bands and crosses, light bar
    on the cab, warning lamps on the box corners."""
    L, W, bot, belt, roof = p["L"], p["W"], p["bottom"], p["belt"], p["roof"]
    col = WHITE
    zf, zr = L / 2, -L / 2
    nose = p["hood"]
    z_cab = zf - nose
    cab_roof = belt + 0.85
    z_box = z_cab - 1.2
    parts = []
    parts.append(box([0, (bot + belt) / 2, zf - nose / 2], [W - 0.08, belt - bot, nose], col))
    parts.append(wedge([0, belt + 0.06, zf - nose / 2], [W - 0.1, 0.12, nose], 0.2, col))
    front_cab(p, parts, z_cab, z_box - 0.05, col, cab_roof)
    # Patient box: taller and a little wider than the cab.
    bw = W + 0.1
    parts.append(box([0, (bot + roof) / 2, (z_box + zr) / 2], [bw, roof - bot, z_box - zr], col))
    parts.append(box([0, (cab_roof + roof) / 2, z_box + 0.2], [bw - 0.02, roof - cab_roof, 0.4], col))
    for s in (-1, 1):
        x = s * (bw / 2 + 0.006)
        parts.append(box([x, belt - 0.08, (z_box + zr) / 2], [0.02, 0.2, z_box - zr - 0.1], RED))
        parts.append(box([x, belt + 0.12, (z_box + zr) / 2], [0.02, 0.06, z_box - zr - 0.1], [0.95, 0.75, 0.1, 1]))
        # Red cross on each side.
        zc = (z_box + zr) / 2 - 0.1
        parts.append(box([x, belt + 0.75, zc], [0.025, 0.6, 0.2], RED))
        parts.append(box([x, belt + 0.75, zc], [0.025, 0.2, 0.6], RED))
        # Side window of the box, near the front.
        parts.append(box([x, belt + 0.75, z_box - 0.55], [0.02, 0.35, 0.5], GLASS))
        # Red band on the cab doors too.
        parts.append(box([s * (W / 2 + 0.006), belt - 0.08, z_cab - 0.55], [0.02, 0.2, 1.0], RED))
    # Cross on the roof, rear doors with windows and a cross.
    parts.append(box([0, roof + 0.006, (z_box + zr) / 2], [0.35, 0.02, 1.1], RED))
    parts.append(box([0, roof + 0.006, (z_box + zr) / 2], [1.1, 0.02, 0.35], RED))
    parts.append(box([0, (bot + roof) / 2, zr - 0.01], [0.03, roof - bot - 0.1, 0.02], TRIM))
    for s in (-1, 1):
        parts.append(box([s * 0.45, belt + 0.85, zr - 0.012], [0.55, 0.4, 0.02], GLASS))
    parts.append(box([0, belt + 0.3, zr - 0.02], [0.14, 0.42, 0.02], RED))
    parts.append(box([0, belt + 0.3, zr - 0.02], [0.42, 0.14, 0.02], RED))
    # Light bar on the cab, flashers on the box corners and the grille.
    light_bar(p, parts, cab_roof, z_cab - 0.45, wide=True)
    for s in (-1, 1):
        parts.append(box([s * (bw / 2 - 0.12), roof + 0.07, z_box + 0.05], [0.2, 0.14, 0.14], RED if s < 0 else BLUE))
        parts.append(box([s * (bw / 2 - 0.12), roof + 0.07, zr + 0.1], [0.2, 0.14, 0.14], RED))
        parts.append(box([s * 0.3, belt - 0.25, zf + 0.02], [0.14, 0.07, 0.02], BLUE))
    lamps_and_bumpers(p, parts, zf, zr, belt - 0.12, belt - 0.2)
    return parts, belt - 0.12, belt - 0.2


def fire_engine(p):
    """Fire engine: crew cab with a flat front, locker body with chrome roller
    shutters, a ladder on the roof, light bar and a white band."""
    L, W, bot, belt, roof = p["L"], p["W"], p["bottom"], p["belt"], p["roof"]
    col = p["color"]
    zf, zr = L / 2, -L / 2
    cab_len = 2.6
    z_cab = zf - cab_len
    cab_roof = roof - 0.15
    parts = []
    front_cab(p, parts, zf, z_cab, col, cab_roof, glass_top=cab_roof - 0.2)
    # Second crew-door window, dark grille and a white band all round.
    for s in (-1, 1):
        x = s * (W / 2 + 0.006)
        parts.append(box([x, belt + 0.4, zf - 1.6], [0.02, 0.55, 0.8], GLASS))
        parts.append(box([x, belt - 0.12, 0], [0.02, 0.14, L - 0.1], WHITE))
    parts.append(box([0, belt - 0.12, zf + 0.012], [W - 0.1, 0.14, 0.02], WHITE))
    parts.append(box([0, bot + 0.45, zf + 0.015], [W * 0.55, 0.35, 0.02], TRIM))
    # Locker body behind the cab with chrome shutters.
    body_top = roof - 0.35
    block(p, parts, W, bot, body_top, zr, z_cab, col)
    n = 3
    seg = (z_cab - zr - 0.3) / n
    for s in (-1, 1):
        x = s * (W / 2 + 0.008)
        for i in range(n):
            zc = zr + 0.15 + seg * (i + 0.5)
            parts.append(box([x, (belt + body_top) / 2 + 0.02, zc], [0.02, body_top - belt - 0.15, seg - 0.12], CHROME))
    # Ladder on two supports, hose reel at the back.
    for z in (z_cab - 0.3, zr + 0.4):
        parts.append(box([0, body_top + 0.12, z], [0.9, 0.24, 0.12], GREY))
    for s in (-1, 1):
        parts.append(box([s * 0.38, body_top + 0.3, (zf + zr) / 2 - 0.4], [0.06, 0.08, L - 1.4], CHROME))
    for i in range(9):
        parts.append(box([0, body_top + 0.3, zr + 0.6 + i * (L - 1.8) / 8], [0.72, 0.04, 0.05], CHROME))
    parts.append(cyl([0, bot + 0.75, zr + 0.02], 0.32, 0.12, "z", 10, TRIM))
    parts.append(cyl([0, bot + 0.75, zr - 0.02], 0.12, 0.1, "z", 8, CHROME))
    light_bar(p, parts, cab_roof, zf - 0.6, wide=True)
    for s in (-1, 1):
        parts.append(box([s * (W / 2 - 0.15), body_top + 0.08, zr + 0.15], [0.18, 0.16, 0.14], RED))
    lamps_and_bumpers(p, parts, zf, zr, bot + 0.55, bot + 0.5)
    parts.append(box([0, bot + 0.12, zf + 0.03], [W + 0.06, 0.24, 0.16], CHROME))
    return parts, bot + 0.55, bot + 0.5


def bus(p):
    """City bus: long box, a window band with pillars, doors on the kerb side,
    a destination sign over the big windscreen, roof equipment."""
    L, W, bot, belt, roof = p["L"], p["W"], p["bottom"], p["belt"], p["roof"]
    col, acc = p["color"], p["accent"]
    zf, zr = L / 2, -L / 2
    top = roof - 0.35  # top of the glass band
    parts = []
    block(p, parts, W, bot, roof, zr, zf, col)
    # Lower skirt in the accent colour, broken by the arches.
    block(dict(p, archTop=bot + 0.55), parts, W + 0.02, bot + 0.05, bot + 0.55, zr - 0.01, zf + 0.01, acc)
    # Windscreen, sign, rear window.
    parts.append(box([0, (belt + 0.05 + top + 0.15) / 2, zf + 0.01], [W - 0.14, top + 0.1 - belt - 0.05, 0.03], GLASS))
    parts.append(box([0, top + 0.22, zf + 0.015], [W - 0.5, 0.2, 0.02], TRIM))
    parts.append(box([0, top + 0.22, zf + 0.025], [W - 1.0, 0.12, 0.02], AMBER))
    parts.append(box([0, (belt + top) / 2 + 0.2, zr - 0.01], [W - 0.5, top - belt - 0.4, 0.03], GLASS))
    # Side glass band with pillars; the kerb side (right) has two doors.
    band_f, band_r = zf - 0.3, zr + 0.35
    for s in (-1, 1):
        x = s * (W / 2 + 0.006)
        parts.append(box([x, (belt + top) / 2, (band_f + band_r) / 2], [0.02, top - belt, band_f - band_r], GLASS))
        n = 7
        for i in range(n + 1):
            z = band_r + i * (band_f - band_r) / n
            parts.append(box([s * (W / 2 + 0.01), (belt + top) / 2, z], [0.02, top - belt + 0.02, 0.12], col))
    for zc in (zf - 0.85, -0.4):
        parts.append(box([W / 2 + 0.015, (bot + 0.15 + top) / 2, zc], [0.02, top - bot - 0.15, 1.1], GLASS))
        parts.append(box([W / 2 + 0.02, (bot + 0.15 + top) / 2, zc], [0.02, top - bot - 0.15, 0.05], TRIM))
    # Roof: air conditioning and the engine grille at the back.
    parts.append(box([0, roof + 0.12, 0.8], [W - 0.6, 0.24, 2.4], GREY))
    parts.append(box([0, roof + 0.08, zr + 1.5], [W - 0.8, 0.16, 1.2], GREY))
    for i in range(4):
        parts.append(box([0, bot + 0.75 + i * 0.12, zr - 0.012], [W - 0.6, 0.05, 0.02], TRIM))
    lamps_and_bumpers(p, parts, zf, zr, bot + 0.5, bot + 0.6)
    mirrors(p, parts, top - 0.1, zf - 0.1, TRIM)
    return parts, bot + 0.5, bot + 0.6


def taxi_sign(p, parts):
    """Roof sign and a dark band along the doors."""
    roof = p["roof"]
    z = p["L"] / 2 - p["hood"] - p["ws"] - 0.5
    parts.append(box([0, roof + 0.03, z], [0.5, 0.06, 0.22], TRIM))
    parts.append(box([0, roof + 0.15, z], [0.8, 0.2, 0.3], YELLOW))
    for zz in (z + 0.152, z - 0.152):
        parts.append(box([0, roof + 0.15, zz], [0.62, 0.1, 0.01], TRIM))
    W, bot, belt = p["W"], p["bottom"], p["belt"]
    for s in (-1, 1):
        parts.append(box([s * (W / 2 + 0.006), (bot + belt) / 2 - 0.02, -0.05], [0.02, 0.1, p["L"] - 1.3], TRIM))


STYLES = {"sedan": sedan, "hatch": hatch, "workpickup": work_pickup, "boxvan": box_van,
          "ambulance": ambulance, "fire": fire_engine, "bus": bus}


# ------------------------------------------------------------------ the cars
# L W: body length and width (m); bottom belt roof: heights of the sill, the
# waist and the roof; hood ws rw trunk: bonnet, windscreen, rear window and boot
# lengths; wheelbase track radius: running gear; front: distance from the nose to
# the front axle; mass (kg), maxTork (N m per driven wheel), brakeTork (N m per
# wheel), targetSpeed (km/h), msteer (degrees), drive, com (centre of mass drop, y);
# spring (N/m) and damper (N s/m) per wheel.
CARS = [
    dict(name="z1Ambulance", engine=DIESEL, style="ambulance", L=5.9, W=2.0, bottom=0.4, belt=1.05, roof=2.55, hood=0.8,
         ws=0.4, color=WHITE, wheelbase=3.5, track=1.7, radius=0.38, wheelW=0.24, front=1.05,
         hub=[0.7, 0.7, 0.72, 1], mass=3300, maxTork=1300, brakeTork=1400, targetSpeed=88, msteer=30,
         drive="DT_RWD", com=[0, -0.55, 0], sensor=11),
    dict(name="z2Bus", engine=DIESEL, style="bus", L=11.0, W=2.5, bottom=0.4, arches=True, belt=1.05, roof=3.05, color=[0.93, 0.93, 0.9, 1],
         accent=[0.1, 0.42, 0.75, 1], wheelbase=5.9, track=2.1, radius=0.5, wheelW=0.32, front=2.55,
         hub=[0.6, 0.6, 0.62, 1], mass=11000, maxTork=3300, brakeTork=5000, targetSpeed=58, msteer=32,
         drive="DT_RWD", com=[0, -0.85, 0], sensor=10, segs=16),
    dict(name="z3Firer", engine=DIESEL, style="fire", L=8.4, W=2.45, bottom=0.45, arches=True, belt=1.35, roof=3.0, color=[0.8, 0.06, 0.05, 1],
         wheelbase=4.6, track=2.0, radius=0.5, wheelW=0.32, front=1.5, hub=[0.75, 0.75, 0.77, 1],
         mass=9500, maxTork=4000, brakeTork=4400, targetSpeed=72, msteer=30, drive="DT_RWD",
         com=[0, -0.8, 0], sensor=11, segs=16),
    dict(name="z4Pickup", style="workpickup", L=5.2, W=1.9, bottom=0.45, belt=1.1, roof=1.82, hood=1.35, bed=1.8,
         ws=0.5, color=[0.82, 0.8, 0.74, 1], wheelbase=3.15, track=1.62, radius=0.4, wheelW=0.26, front=0.9,
         hub=[0.3, 0.3, 0.32, 1], mass=2200, maxTork=820, brakeTork=1000, targetSpeed=82, msteer=28,
         drive="DT_RWD", com=[0, -0.45, 0], sensor=10),
    dict(name="z5Taxi", style="sedan", L=4.6, W=1.78, bottom=0.3, belt=0.86, roof=1.45, hood=1.15, trunk=0.95,
         ws=0.6, rw=0.5, color=YELLOW, lampW=0.34, extra="taxi", wheelbase=2.7, track=1.52, radius=0.32,
         wheelW=0.2, front=0.9, hub=[0.75, 0.75, 0.77, 1], mass=1400, maxTork=650, brakeTork=700,
         targetSpeed=92, msteer=30, drive="DT_FWD", com=[0, -0.35, 0], sensor=10),
    dict(name="z6Van", engine=DIESEL, style="boxvan", L=5.6, W=2.02, bottom=0.38, belt=1.0, roof=2.6, hood=0.85,
         color=[0.45, 0.28, 0.14, 1], accent=[0.97, 0.72, 0.12, 1], wheelbase=3.5, track=1.72, radius=0.37,
         wheelW=0.23, front=0.95, hub=[0.5, 0.5, 0.52, 1], mass=3000, maxTork=1100, brakeTork=1300,
         targetSpeed=80, msteer=30, drive="DT_RWD", com=[0, -0.6, 0], sensor=10),
    dict(name="z7HB1", style="hatch", L=3.7, W=1.66, bottom=0.3, belt=0.84, roof=1.46, hood=0.85, ws=0.58, rw=0.35,
         color=[0.85, 0.15, 0.12, 1], wheelbase=2.4, track=1.44, radius=0.3, wheelW=0.18, front=0.68,
         hub=[0.7, 0.7, 0.72, 1], mass=1000, maxTork=450, brakeTork=520, targetSpeed=95, msteer=32,
         drive="DT_FWD", com=[0, -0.3, 0], sensor=9),
    dict(name="z8HB2", style="hatch", L=4.1, W=1.76, bottom=0.3, belt=0.86, roof=1.5, hood=1.0, ws=0.62, rw=0.45,
         color=[0.2, 0.62, 0.72, 1], stripe=WHITE, wheelbase=2.6, track=1.5, radius=0.31, wheelW=0.2, front=0.78,
         hub=[0.2, 0.2, 0.22, 1], mass=1150, maxTork=520, brakeTork=600, targetSpeed=98, msteer=32,
         drive="DT_FWD", com=[0, -0.3, 0], sensor=10),
    dict(name="z9Sedan1", style="sedan", L=4.45, W=1.74, bottom=0.3, belt=0.84, roof=1.42, hood=1.1, trunk=0.85,
         ws=0.6, rw=0.45, color=[0.6, 0.62, 0.65, 1], wheelbase=2.62, track=1.48, radius=0.31, wheelW=0.2,
         front=0.88, hub=[0.6, 0.6, 0.62, 1], mass=1250, maxTork=600, brakeTork=650, targetSpeed=96, msteer=30,
         drive="DT_FWD", com=[0, -0.32, 0], sensor=10),
    dict(name="zASedan2", style="sedan", L=4.8, W=1.82, bottom=0.3, belt=0.86, roof=1.44, hood=1.3, trunk=1.0,
         ws=0.65, rw=0.55, color=[0.12, 0.34, 0.2, 1], grille=CHROME, bumper=CHROME, lampW=0.38,
         wheelbase=2.85, track=1.56, radius=0.33, wheelW=0.22, front=0.95, hub=[0.78, 0.78, 0.8, 1],
         mass=1450, maxTork=700, brakeTork=750, targetSpeed=100, msteer=30, drive="DT_RWD",
         com=[0, -0.35, 0], sensor=11),
    dict(name="zBSedan3", style="sedan", L=5.1, W=1.88, bottom=0.32, belt=0.9, roof=1.48, hood=1.4, trunk=1.1,
         ws=0.7, rw=0.6, color=[0.42, 0.08, 0.12, 1], roofColor=[0.1, 0.1, 0.11, 1], grille=CHROME,
         stripe=CHROME, lampW=0.4, wheelbase=3.0, track=1.6, radius=0.34, wheelW=0.23, front=1.0,
         hub=[0.82, 0.82, 0.84, 1], mass=1700, maxTork=800, brakeTork=850, targetSpeed=94, msteer=30,
         drive="DT_RWD", com=[0, -0.38, 0], sensor=11),
    dict(name="zCSedan4", style="sedan", L=4.3, W=1.72, bottom=0.3, belt=0.82, roof=1.4, hood=1.05, trunk=0.75,
         ws=0.55, rw=0.4, color=[0.22, 0.42, 0.78, 1], roofColor=WHITE, bumper=CHROME, wheelbase=2.5,
         track=1.46, radius=0.3, wheelW=0.19, front=0.86, hub=[0.85, 0.85, 0.87, 1], mass=1150, maxTork=520,
         brakeTork=600, targetSpeed=90, msteer=30, drive="DT_FWD", com=[0, -0.3, 0], sensor=10),
]

# The entity manager's default traffic car: a plain grey saloon.
DEFAULT = dict(CARS[8], name="AICar", color=[0.5, 0.52, 0.55, 1], bumper=TRIM)


def extras(p, parts):
    if p.get("extra") == "taxi":
        taxi_sign(p, parts)


def wheel_mesh(p):
    r, w, seg = p["radius"], p["wheelW"], p.get("segs", 14)
    parts = [
        cyl([0, 0, 0], r, w, "x", seg, [0.08, 0.08, 0.08, 1]),
        cyl([0, 0, 0], r * 0.6, w + 0.015, "x", 10, p["hub"]),
        box([0, 0, 0], [w + 0.02, 0.05, r * 0.95], [0.5, 0.5, 0.52, 1]),
    ]
    return {"parts": parts}


# The wheel collider holds the body at targetPosition of its travel whatever the
# spring, so the spring and damper only set how firmly it rides: about 1.6 Hz and
# 0.6 of critical damping for the load on each wheel.
TRAVEL = 0.2
TARGET = 0.5
SPIN_GRIP = 0.8


def suspension(p):
    m = p["mass"] / 4.0
    k = m * (2 * 3.14159 * p.get("rideHz", 1.6)) ** 2
    c = 2 * 0.6 * (k * m) ** 0.5
    return round(k, -2), round(c, -1)


def wheel_collider(p):
    k, c = suspension(p)
    heavy = p["mass"] > 5000
    return {
        "type": "WheelCollider",
        "radius": p["radius"],
        "suspensionDistance": TRAVEL,
        "spring": k,
        "damper": c,
        "targetPosition": TARGET,
        "mass": round(max(15.0, p["radius"] * 60), 1),
        "center": [0, 0, 0],
        # A spinning tyre still pulls hard: full torque on a light wheel overshoots
        # the grip peak in one step from a standstill, and with a low asymptote the
        # wheel would never come back from wheelspin.
        "forwardFriction": {"extremumSlip": 0.4, "extremumValue": 1.0, "asymptoteSlip": 0.8,
                            "asymptoteValue": SPIN_GRIP, "stiffness": 1.0},
        "sidewaysFriction": {"extremumSlip": 0.2, "extremumValue": 1.0, "asymptoteSlip": 0.5,
                             "asymptoteValue": 0.75, "stiffness": 0.9 if heavy else 1.0},
    }


def build(p):
    axles = [p["L"] / 2 - p["front"], p["L"] / 2 - p["front"] - p["wheelbase"]]
    # Heavy vehicles stand tall on big wheels: their bodies get open wheel arches.
    arches = axles if p.get("arches") else []
    parts, lamp_y, tail_y = STYLES[p["style"]](dict(p, arches=arches, archTop=2 * p["radius"] + 0.08))
    extras(p, parts)
    L, W, r = p["L"], p["W"], p["radius"]
    z_front = L / 2 - p["front"]
    z_rear = z_front - p["wheelbase"]
    hx = p["track"] / 2
    # The collider's object sits at the top of its travel; at rest the wheel
    # centre is (1 - targetPosition) of the travel below it, on the ground.
    mount_y = round(r + TRAVEL * (1 - TARGET), 3)
    colliders, visible = [], []
    for name, sx, z in (("FrontTireL", -1, z_front), ("FrontTireR", 1, z_front),
                        ("RearTireL", -1, z_rear), ("RearTireR", 1, z_rear)):
        colliders.append({"name": name, "position": r3([sx * hx, mount_y, z]), "components": [wheel_collider(p)]})
        visible.append({"name": name + "_W", "position": r3([sx * hx, r, z]),
                        "components": [{"type": "MeshRenderer", "mesh": wheel_mesh(p)}]})
    # Solid box: sill to roof, so the player cannot drive under a bus, lifted off
    # the ground by the sill height.
    roof = p["roof"]
    col_h = roof - p["bottom"]
    col_y = p["bottom"] + col_h / 2
    # The centre of mass (the collision box's centre plus comOffset) sits low and
    # midway between the axles: each wheel then carries a quarter of the weight
    # and the body rests level instead of rolling off its tilted springs.
    com = r3([p["com"][0], p["com"][1], (z_front + z_rear) / 2])
    lamps = []
    for name, sx, sz, colr in (("flLight", -1, 1, [0.5, 0.5, 0.5, 1]), ("frLight", 1, 1, [0.5, 0.5, 0.5, 1]),
                               ("rlLight", -1, -1, [0.5, 0.05, 0, 1]), ("rrLight", 1, -1, [0.5, 0.05, 0, 1])):
        y = lamp_y if sz > 0 else tail_y
        x = sx * (W / 2 - 0.24)
        lamps.append({"name": name, "position": r3([x, y, sz * (L / 2 + 0.05)]),
                      "components": [{"type": "LampFlare", "color": colr, "brightness": 1,
                                      "size": 0.6 if W > 2.2 else 0.5}]})
    # Sensor zone: ahead of the nose, narrower than a lane so cars in the next
    # lane do not set it off, and long enough to brake for what is in front.
    sensor_len = p["sensor"]
    sensor = {"name": "sensor", "position": r3([0, 1.0, L / 2 + sensor_len / 2]),
              "components": [{"type": "BoxCollider", "isTrigger": True, "size": r3([2.0, 2.0, sensor_len])},
                             {"type": "CarCollision"}]}
    root = {
        "name": p["name"],
        "layer": 0,
        "components": [
            {"type": "RigidBody", "mass": p["mass"], "drag": 0, "angularDrag": 0.05, "sleepingAllowed": False},
            {"type": "AICar", "msteer": p["msteer"], "maxTork": p["maxTork"], "brakeTork": p["brakeTork"],
             "targetSpeed": p["targetSpeed"], "comOffset": com, "driveType": p["drive"],
             "horn1Clip": "Sounds/horn1", "horn2Clip": "Sounds/horn2"},
            {"type": "AudioSource", "clip": p.get("engine", "Sounds/engine_idle"), "loop": True,
             "playOnAwake": False, "volume": 0.5, "spatialBlend": 1, "minDistance": 5, "maxDistance": 150},
            {"type": "AudioSource", "clip": "Sounds/horn1", "loop": False, "playOnAwake": False, "volume": 0.5,
             "spatialBlend": 1, "minDistance": 5, "maxDistance": 500, "dopplerLevel": 0},
        ],
        "children": [
            {"name": "Body", "components": [{"type": "MeshRenderer", "mesh": {"parts": parts}}]},
            collision_box(W, L, col_y, col_h),
            *colliders,
            *visible,
            *lamps,
            sensor,
            blob_shadow("shadower", W, L),
        ],
    }
    return {"type": "model", "root": root}


def main():
    only = set(sys.argv[1:])
    for p in CARS + [DEFAULT]:
        if only and p["name"] not in only:
            continue
        path = os.path.join(OUT_DIR, p["name"] + ".json")
        with open(path, "w") as f:
            f.write(dump(build(p)))
        print("wrote", os.path.relpath(path, ROOT))


if __name__ == "__main__":
    main()
