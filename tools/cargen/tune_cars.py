#!/usr/bin/env python3
"""Searches engine torque, brake torque and lateral grip per car so that the
measured 0-100 km/h time, braking distance and cornering acceleration meet the
targets below, using the bench_cars figures. Prints the values to copy into
make_cars.py; it leaves the models as make_cars.py writes them.

  python3 tools/cargen/tune_cars.py BUILD_DIR [CAR ...]
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
MAKE = os.path.join(HERE, "make_cars.py")

# 0-100 km/h (s), 100-0 km/h (m), cornering (g): ordered like the car ratings.
TARGETS = {
    "6A3": (12.5, 56.0, 0.86),
    "2Pickup": (13.5, 50.0, 0.74),
    "BTaxi": (11.2, 42.0, 0.82),
    "ASedan": (10.6, 43.0, 0.86),
    "4Van": (9.9, 44.5, 0.82),
    "9Police": (9.1, 40.0, 0.90),
    "8Coupe": (8.4, 35.5, 0.94),
    "5Golf": (7.4, 38.0, 1.02),
    "7Coupe": (6.6, 35.0, 0.98),
    "3PoliceCar": (5.3, 36.5, 1.02),
    "1Sport": (3.8, 36.5, 1.10),
}


def figures(bench, name, over):
    arg = name + ":" + ";".join("%s=%s" % kv for kv in over.items())
    subprocess.run([sys.executable, MAKE, name, arg], check=True, stdout=subprocess.DEVNULL)
    out = subprocess.run([bench, name], check=True, capture_output=True, text=True).stdout
    row = [c.strip() for c in out.strip().splitlines()[-1].strip("|").split("|")]
    return {"top": float(row[3]), "acc": float(row[4]), "brake": float(row[5]), "turn": float(row[6]),
            "slip": float(row[8]), "upright": row[10] == "yes"}


def search(bench, name, over, key, lo, hi, metric, target, rising):
    """Bisection on over[key] so that metric moves to target; rising: the metric grows with the key."""
    for _ in range(9):
        mid = (lo + hi) / 2
        over[key] = round(mid, 3)
        f = figures(bench, name, over)
        too_high = f[metric] > target
        if too_high == rising:
            hi = mid
        else:
            lo = mid
    over[key] = round((lo + hi) / 2, 3)
    return figures(bench, name, over)


def main():
    bench = os.path.join(sys.argv[1], "bench", "cars", "bench_cars")
    names = sys.argv[2:] or list(TARGETS)
    for name in names:
        acc, brake, turn = TARGETS[name]
        over = {}
        search(bench, name, over, "side", 0.5, 1.6, "turn", turn, True)
        search(bench, name, over, "maxTork", 500, 3200, "acc", acc, False)
        f = search(bench, name, over, "brakeTork", 6000, 26000, "brake", brake, False)
        print(name, {k: round(v) if k.endswith("Tork") else v for k, v in over.items()}, f, flush=True)
    subprocess.run([sys.executable, MAKE], check=True, stdout=subprocess.DEVNULL)


if __name__ == "__main__":
    main()
