#!/usr/bin/env python3
"""Prints the sine tables of the intro (motion paths, sweep path) as C++ initialisers.

Usage: motion_tables.py pathx|pathy|sweep
Each entry is amplitude * sin(2 pi k / period) rounded to the nearest integer; the script
refuses a table in which an entry would fall on a rounding tie."""
import math, sys

SEGMENTS = {
    "pathx": [(120, 200), (30, 60), (95, 150)],
    "pathy": [(100, 200)],
    "sweep": [(155, 280)],
}

def entries(segments):
    values = []
    for amplitude, period in segments:
        for k in range(period):
            v = amplitude * math.sin(2 * math.pi * k / period)
            if abs(abs(v - math.floor(v)) - 0.5) < 1e-9:
                sys.exit(f"entry {k} of a {period}-entry cycle falls on a tie")
            values.append(round(v))
    return values

if __name__ == "__main__":
    if len(sys.argv) != 2 or sys.argv[1] not in SEGMENTS:
        sys.exit(__doc__)
    v = entries(SEGMENTS[sys.argv[1]])
    for i in range(0, len(v), 16):
        print("    " + ", ".join(str(x) for x in v[i:i + 16]) + ",")
