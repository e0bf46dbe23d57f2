#!/usr/bin/env python3
"""Writes the walking figures for the crossings as glTF 2.0 files
(assets/Pedestrians/walker1.gltf ... walker6.gltf).

Each figure is a low-poly body of boxes bound to a 15-joint skeleton, with
one looping clip "walk". The figures differ in height, build, skin, hair and
clothes (trousers or a skirt, a cap). Change FIGURES and run it again; the
output is committed.

    python3 tools/pedgen/make_pedestrians.py [output-folder]

The body is laid out in the game's own frame (x to the figure's right, y up,
z forward; a triangle faces out when it runs clockwise seen from outside) and
mirrored on x into glTF's right-handed frame when written, which also turns
the winding into glTF's counter-clockwise front faces.
"""
import base64
import json
import math
import os
import struct
import sys

# name, height (m), build (width factor), skin, hair, top, legs, shoes, skirt, cap
FIGURES = [
    ("walker1", 1.78, 1.00, (0.86, 0.67, 0.53), (0.20, 0.13, 0.08), (0.80, 0.16, 0.14), (0.18, 0.22, 0.38),
     (0.10, 0.10, 0.10), False, None),
    ("walker2", 1.66, 0.90, (0.55, 0.38, 0.26), (0.08, 0.06, 0.05), (0.98, 0.80, 0.20), (0.15, 0.15, 0.17),
     (0.85, 0.85, 0.85), True, None),
    ("walker3", 1.86, 1.10, (0.95, 0.80, 0.68), (0.75, 0.60, 0.30), (0.20, 0.55, 0.30), (0.55, 0.45, 0.32),
     (0.35, 0.20, 0.10), False, (0.15, 0.25, 0.65)),
    ("walker4", 1.58, 0.92, (0.72, 0.52, 0.38), (0.45, 0.12, 0.10), (0.55, 0.25, 0.70), (0.28, 0.30, 0.34),
     (0.60, 0.10, 0.15), True, None),
    ("walker5", 1.72, 1.05, (0.40, 0.27, 0.18), (0.05, 0.05, 0.05), (0.92, 0.92, 0.95), (0.12, 0.30, 0.55),
     (0.95, 0.35, 0.10), False, None),
    ("walker6", 1.81, 0.98, (0.90, 0.72, 0.60), (0.55, 0.55, 0.55), (0.25, 0.65, 0.80), (0.22, 0.20, 0.18),
     (0.15, 0.12, 0.10), False, (0.85, 0.20, 0.15)),
]

WALK_SPEED = 3.0  # m/s the crossings are walked at (30 m in 10 s)
KEYS = 16         # keys per walk cycle


# ---- small maths: quaternions as (x, y, z, w) ----
def qmul(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return (aw * bx + ax * bw + ay * bz - az * by, aw * by - ax * bz + ay * bw + az * bx,
            aw * bz + ax * by - ay * bx + az * bw, aw * bw - ax * bx - ay * by - az * bz)


def qaxis(deg, axis):
    h = math.radians(deg) * 0.5
    s = math.sin(h)
    return (axis[0] * s, axis[1] * s, axis[2] * s, math.cos(h))


def pitch(deg):
    """Turns a limb hanging down toward +z (forward) for positive degrees."""
    return qaxis(-deg, (1, 0, 0))


# ---- skeleton: name, parent, offset from the parent (game frame), in units of height ----
def skeleton(h, w):
    hip_y = 0.53 * h
    return [
        ("hips", -1, (0, hip_y, 0)),
        ("spine", 0, (0, 0.06 * h, 0)),
        ("chest", 1, (0, 0.14 * h, 0)),
        ("neck", 2, (0, 0.11 * h, 0)),
        ("head", 3, (0, 0.04 * h, 0)),
        ("upperArm.L", 2, (-0.115 * h * w, 0.095 * h, 0)),
        ("foreArm.L", 5, (0, -0.17 * h, 0)),
        ("upperArm.R", 2, (0.115 * h * w, 0.095 * h, 0)),
        ("foreArm.R", 7, (0, -0.17 * h, 0)),
        ("thigh.L", 0, (-0.055 * h * w, -0.02 * h, 0)),
        ("shin.L", 9, (0, -0.245 * h, 0)),
        ("foot.L", 10, (0, -0.24 * h, 0)),
        ("thigh.R", 0, (0.055 * h * w, -0.02 * h, 0)),
        ("shin.R", 12, (0, -0.245 * h, 0)),
        ("foot.R", 13, (0, -0.24 * h, 0)),
    ]


def joint_world(bones):
    out = []
    for name, parent, off in bones:
        base = out[parent] if parent >= 0 else (0, 0, 0)
        out.append(tuple(base[i] + off[i] for i in range(3)))
    return out


class Body:
    def __init__(self):
        self.pos, self.nrm, self.col, self.jnt, self.wgt, self.idx = [], [], [], [], [], []

    def box(self, lo, hi, col, joint):
        """An axis-aligned box in the bind pose, bound to one joint."""
        (x0, y0, z0), (x1, y1, z1) = lo, hi
        faces = [  # outward normal, four corners (counter-clockwise seen from outside)
            ((1, 0, 0), [(x1, y0, z0), (x1, y1, z0), (x1, y1, z1), (x1, y0, z1)]),
            ((-1, 0, 0), [(x0, y0, z1), (x0, y1, z1), (x0, y1, z0), (x0, y0, z0)]),
            ((0, 1, 0), [(x0, y1, z0), (x0, y1, z1), (x1, y1, z1), (x1, y1, z0)]),
            ((0, -1, 0), [(x0, y0, z1), (x0, y0, z0), (x1, y0, z0), (x1, y0, z1)]),
            ((0, 0, 1), [(x1, y0, z1), (x1, y1, z1), (x0, y1, z1), (x0, y0, z1)]),
            ((0, 0, -1), [(x0, y0, z0), (x0, y1, z0), (x1, y1, z0), (x1, y0, z0)]),
        ]
        for n, quad in faces:
            b = len(self.pos)
            # Gentle shading baked into the colour: tops lighter, undersides darker.
            k = 1.0 + 0.06 * n[1] - 0.03 * abs(n[0])
            for p in quad:
                self.pos.append(p)
                self.nrm.append(n)
                self.col.append((min(1, col[0] * k), min(1, col[1] * k), min(1, col[2] * k), 1.0))
                self.jnt.append((joint, 0, 0, 0))
                self.wgt.append((1.0, 0.0, 0.0, 0.0))
            # Clockwise from outside: cross(b - a, c - a) points into the box.
            self.idx += [b, b + 2, b + 1, b, b + 3, b + 2]

    def limb(self, top, length, wx, wz, col, joint, fwd=0.0):
        """A box hanging down from a joint position."""
        x, y, z = top
        self.box((x - wx / 2, y - length, z - wz / 2 + fwd), (x + wx / 2, y, z + wz / 2 + fwd), col, joint)


def build_body(fig):
    name, h, w, skin, hair, top, legs, shoes, skirt, cap = fig
    bones = skeleton(h, w)
    jw = joint_world(bones)
    J = {b[0]: i for i, b in enumerate(bones)}
    B = Body()
    u = h  # unit
    hx = jw[J["hips"]]
    # Pelvis and trousers' seat (or the skirt), belly, chest with shoulders.
    B.box((-0.095 * u * w, hx[1] - 0.05 * u, -0.06 * u), (0.095 * u * w, hx[1] + 0.07 * u, 0.06 * u),
          legs, J["hips"])
    if skirt:
        B.box((-0.13 * u * w, hx[1] - 0.2 * u, -0.09 * u), (0.13 * u * w, hx[1] - 0.02 * u, 0.09 * u),
              legs, J["hips"])
    sp = jw[J["spine"]]
    B.box((-0.09 * u * w, sp[1] - 0.01 * u, -0.055 * u), (0.09 * u * w, sp[1] + 0.13 * u, 0.055 * u), top,
          J["spine"])
    ch = jw[J["chest"]]
    B.box((-0.125 * u * w, ch[1] - 0.02 * u, -0.065 * u), (0.125 * u * w, ch[1] + 0.12 * u, 0.06 * u), top,
          J["chest"])
    nk = jw[J["neck"]]
    B.box((-0.025 * u, nk[1] - 0.01 * u, -0.025 * u), (0.025 * u, nk[1] + 0.05 * u, 0.025 * u), skin, J["neck"])
    hd = jw[J["head"]]
    B.box((-0.055 * u, hd[1], -0.06 * u), (0.055 * u, hd[1] + 0.13 * u, 0.065 * u), skin, J["head"])
    # Hair: a cap over the top and back of the head; eyes as two dark dots.
    B.box((-0.06 * u, hd[1] + 0.1 * u, -0.066 * u), (0.06 * u, hd[1] + 0.14 * u, 0.07 * u), hair, J["head"])
    B.box((-0.06 * u, hd[1] + 0.04 * u, -0.068 * u), (0.06 * u, hd[1] + 0.11 * u, -0.03 * u), hair, J["head"])
    for sx in (-1, 1):
        B.box((sx * 0.03 * u - 0.008 * u, hd[1] + 0.075 * u, 0.064 * u),
              (sx * 0.03 * u + 0.008 * u, hd[1] + 0.09 * u, 0.068 * u), (0.08, 0.06, 0.05), J["head"])
    if cap:
        B.box((-0.064 * u, hd[1] + 0.12 * u, -0.07 * u), (0.064 * u, hd[1] + 0.155 * u, 0.07 * u), cap, J["head"])
        B.box((-0.05 * u, hd[1] + 0.12 * u, 0.07 * u), (0.05 * u, hd[1] + 0.132 * u, 0.13 * u), cap, J["head"])
    # Arms: sleeve, forearm, hand.
    for side in ("L", "R"):
        ua = jw[J["upperArm." + side]]
        fa = jw[J["foreArm." + side]]
        B.limb(ua, 0.18 * u, 0.055 * u, 0.06 * u, top, J["upperArm." + side])
        B.limb(fa, 0.15 * u, 0.045 * u, 0.05 * u, skin, J["foreArm." + side])
        B.limb((fa[0], fa[1] - 0.145 * u, fa[2]), 0.07 * u, 0.05 * u, 0.03 * u, skin, J["foreArm." + side])
    # Legs: thigh, shin (bare below a skirt), shoe.
    for side in ("L", "R"):
        th = jw[J["thigh." + side]]
        sh = jw[J["shin." + side]]
        ft = jw[J["foot." + side]]
        B.limb(th, 0.255 * u, 0.075 * u * w, 0.08 * u, skin if skirt else legs, J["thigh." + side])
        B.limb(sh, 0.245 * u, 0.06 * u * w, 0.065 * u, skin if skirt else legs, J["shin." + side])
        B.box((ft[0] - 0.035 * u, 0.0, ft[2] - 0.045 * u), (ft[0] + 0.035 * u, ft[1] + 0.01 * u, ft[2] + 0.11 * u),
              shoes, J["foot." + side])
    return bones, jw, B


def walk_keys(fig, bones):
    """Per joint: a list of (rotation) keys over one cycle; hips also bob."""
    name, h, w = fig[0], fig[1], fig[2]
    stride = 1.05 * h  # two steps
    period = stride / WALK_SPEED
    times = [period * i / KEYS for i in range(KEYS + 1)]
    rot = {b[0]: [] for b in bones}
    hip_t = []
    hip_y = bones[0][2][1]
    for t in times:
        ph = 2 * math.pi * t / period
        s, c = math.sin(ph), math.cos(ph)
        for side, sgn in (("L", 1), ("R", -1)):
            ss, cc = s * sgn, c * sgn
            thigh = 32 * ss                      # forward swing is positive
            knee = 8 + 55 * max(0.0, cc) ** 1.5  # bent while the leg swings through
            foot = -0.6 * (thigh - knee) - 8 * max(0.0, -cc)
            rot["thigh." + side].append(pitch(thigh))
            rot["shin." + side].append(pitch(-knee))
            rot["foot." + side].append(pitch(foot * 0.4))
            # Arms swing against the legs, elbows bent a little more on the back swing.
            arm = -26 * ss
            rot["upperArm." + side].append(qmul(pitch(arm), qaxis(sgn * 4, (0, 0, 1))))
            rot["foreArm." + side].append(pitch(25 + 15 * max(0.0, ss)))
        rot["hips"].append(qmul(qaxis(6 * s, (0, 1, 0)), pitch(-3)))
        rot["spine"].append(qaxis(-4 * s, (0, 1, 0)))
        rot["chest"].append(qmul(qaxis(-5 * s, (0, 1, 0)), pitch(6)))
        rot["neck"].append(qaxis(3 * s, (0, 1, 0)))
        rot["head"].append(pitch(-4))
        hip_t.append((0.0, hip_y + 0.022 * h * math.cos(2 * ph) - 0.01 * h, 0.0))
    return times, rot, hip_t


# ---- glTF writing ----
def mirror_p(p):
    return (-p[0], p[1], p[2])


def mirror_q(q):
    return (q[0], -q[1], -q[2], q[3])


class Writer:
    def __init__(self):
        self.blob = bytearray()
        self.views, self.accessors = [], []

    def add(self, fmt, rows, gltf_type, ctype, target=None, minmax=False, normalized=False):
        while len(self.blob) % 4:
            self.blob.append(0)
        start = len(self.blob)
        for r in rows:
            self.blob += struct.pack("<" + fmt, *(r if isinstance(r, (tuple, list)) else (r,)))
        view = {"buffer": 0, "byteOffset": start, "byteLength": len(self.blob) - start}
        if target:
            view["target"] = target
        self.views.append(view)
        acc = {"bufferView": len(self.views) - 1, "componentType": ctype, "count": len(rows), "type": gltf_type}
        if normalized:
            acc["normalized"] = True
        if minmax:
            flat = [r if isinstance(r, (tuple, list)) else (r,) for r in rows]
            n = len(flat[0])
            acc["min"] = [min(f[i] for f in flat) for i in range(n)]
            acc["max"] = [max(f[i] for f in flat) for i in range(n)]
        self.accessors.append(acc)
        return len(self.accessors) - 1


def write_figure(fig, out_dir):
    bones, jw, B = build_body(fig)
    times, rot, hip_t = walk_keys(fig, bones)
    W = Writer()
    FLOAT, UBYTE, USHORT = 5126, 5121, 5123
    a_pos = W.add("3f", [mirror_p(p) for p in B.pos], "VEC3", FLOAT, 34962, minmax=True)
    a_nrm = W.add("3f", [mirror_p(n) for n in B.nrm], "VEC3", FLOAT, 34962)
    a_col = W.add("4f", B.col, "VEC4", FLOAT, 34962)
    a_jnt = W.add("4B", B.jnt, "VEC4", UBYTE, 34962)
    a_wgt = W.add("4f", B.wgt, "VEC4", FLOAT, 34962)
    a_idx = W.add("H", B.idx, "SCALAR", USHORT, 34963)
    ibm = []
    for p in jw:
        m = mirror_p(p)
        ibm.append((1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -m[0], -m[1], -m[2], 1))
    a_ibm = W.add("16f", ibm, "MAT4", FLOAT)
    a_time = W.add("f", times, "SCALAR", FLOAT, minmax=True)

    nodes = [{"name": fig[0], "mesh": 0, "skin": 0}]
    first_joint = 1
    for i, (bname, parent, off) in enumerate(bones):
        node = {"name": bname, "translation": list(mirror_p(off))}
        kids = [first_joint + k for k, b in enumerate(bones) if b[1] == i]
        if kids:
            node["children"] = kids
        nodes.append(node)
    samplers, channels = [], []
    for i, (bname, parent, off) in enumerate(bones):
        a_rot = W.add("4f", [mirror_q(q) for q in rot[bname]], "VEC4", FLOAT)
        samplers.append({"input": a_time, "output": a_rot, "interpolation": "LINEAR"})
        channels.append({"sampler": len(samplers) - 1, "target": {"node": first_joint + i, "path": "rotation"}})
    a_hip = W.add("3f", [mirror_p(p) for p in hip_t], "VEC3", FLOAT)
    samplers.append({"input": a_time, "output": a_hip, "interpolation": "LINEAR"})
    channels.append({"sampler": len(samplers) - 1, "target": {"node": first_joint, "path": "translation"}})

    doc = {
        "asset": {"version": "2.0", "generator": "kerbline pedgen"},
        "scene": 0,
        "scenes": [{"name": fig[0], "nodes": [0, first_joint]}],
        "nodes": nodes,
        "meshes": [{"name": fig[0], "primitives": [{"attributes": {
            "POSITION": a_pos, "NORMAL": a_nrm, "COLOR_0": a_col, "JOINTS_0": a_jnt, "WEIGHTS_0": a_wgt},
            "indices": a_idx, "material": 0}]}],
        "materials": [{"name": "clothes", "pbrMetallicRoughness": {"baseColorFactor": [1, 1, 1, 1],
                                                                   "metallicFactor": 0, "roughnessFactor": 1}}],
        "skins": [{"name": "body", "joints": [first_joint + i for i in range(len(bones))],
                   "inverseBindMatrices": a_ibm, "skeleton": first_joint}],
        "animations": [{"name": "walk", "samplers": samplers, "channels": channels}],
        "buffers": [{"byteLength": len(W.blob),
                     "uri": "data:application/octet-stream;base64," + base64.b64encode(bytes(W.blob)).decode()}],
        "bufferViews": W.views,
        "accessors": W.accessors,
    }
    path = os.path.join(out_dir, fig[0] + ".gltf")
    with open(path, "w") as f:
        json.dump(doc, f, separators=(",", ":"))
        f.write("\n")
    return path


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "assets", "Pedestrians")
    os.makedirs(out, exist_ok=True)
    for fig in FIGURES:
        p = write_figure(fig, out)
        print(p, os.path.getsize(p))


if __name__ == "__main__":
    main()
