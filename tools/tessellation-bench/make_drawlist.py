#!/usr/bin/env python3
"""Writes drawlist_world.json: the world view of an engineering drawing (a sensor bracket
assembly) as the product records it, one draw operation per line, every operation in the object
form. Deterministic: the same script always writes the same bytes.

    python3 tools/tessellation-bench/make_drawlist.py > tools/tessellation-bench/drawlist_world.json

With --copies N it writes the scene N times over, every label of copy k (from 1) followed by
" #k", so that a larger scene has N times as many distinct labels to audit:

    python3 tools/tessellation-bench/make_drawlist.py --copies 100 > drawlist_x100.json
"""
import argparse
import copy
import json
import random
import sys

rng = random.Random(20261215)
ops = []

BLACK = [0, 0, 0, 255]
GRID = [200, 205, 210, 255]
OUTLINE = [30, 30, 30, 255]
HIDDEN = [90, 90, 90, 255]
DIMENSION = [0, 70, 160, 255]
NOTE = [40, 40, 40, 255]
HIGHLIGHT = [255, 248, 200, 255]
NONE = [0, 0, 0, 0]
WHITE = [255, 255, 255, 255]


def num(value):
    """Coordinates as a recorder writes 32-bit floats: short, with a fraction."""
    return float(f"{value:.2f}")


def pos(x, y):
    return {"x": num(x), "y": num(y)}


def rect(x0, y0, x1, y1):
    return {"min": pos(x0, y0), "max": pos(x1, y1)}


def stroke(width, color):
    return {"width": num(width), "color": color}


def font(size, family="Proportional"):
    return {"size": num(size), "family": family}


def add(kind, **fields):
    ops.append({kind: fields})


def text(x, y, label, size, anchor=("Min", "Center"), color=NOTE, width=None):
    w = width if width is not None else max(8.0, len(label) * size * 0.55)
    add("Text", rect=rect(x, y, x + w, y + size * 1.4), anchor=list(anchor), text=label,
        font=font(size), color=color)


def rotated(x, y, label, size, angle, color=DIMENSION):
    add("RotatedText", pos=pos(x, y), anchor=["Center", "Center"], text=label, font=font(size),
        color=color, angle=num(angle))


def wrapped(x, y, label, size, max_width, color=NOTE):
    add("TextWrapped", rect=rect(x, y, x + max_width, y + size * 6), anchor=["Min", "Min"],
        text=label, font=font(size), color=color, max_width=num(max_width))


def image(x0, y0, x1, y1):
    digest = "".join(rng.choice("0123456789abcdef") for _ in range(64))
    add("Image", rect=rect(x0, y0, x1, y1), hash=digest)


# Sheet frame, background grid and zone markers.
add("Rect", rect=rect(0, 0, 1189, 841), rounding=0.0, fill=WHITE, stroke=stroke(0.0, NONE))
add("Rect", rect=rect(10, 10, 1179, 831), rounding=0.0, fill=NONE, stroke=stroke(1.4, BLACK))
for i in range(60):
    x = 10 + i * 19.5
    add("LineSegment", points=[pos(x, 10), pos(x, 831)], stroke=stroke(0.25, GRID))
for i in range(42):
    y = 10 + i * 19.6
    add("LineSegment", points=[pos(10, y), pos(1179, y)], stroke=stroke(0.25, GRID))
for i, letter in enumerate("ABCDEFGH"):
    text(2, 40 + i * 100, letter, 9, anchor=("Center", "Center"), color=BLACK, width=8)
for i in range(12):
    text(50 + i * 95, 2, str(i + 1), 9, anchor=("Center", "Center"), color=BLACK, width=10)

# Part views: outlines, holes with centre marks, hidden edges, section hatching.
views = [(80, 90, "FRONT VIEW"), (480, 90, "TOP VIEW"), (80, 460, "SIDE VIEW"),
         (480, 460, "SECTION A-A")]
for vx, vy, title in views:
    add("Rect", rect=rect(vx, vy, vx + 300, vy + 220), rounding=num(rng.choice([0, 2, 4])),
        fill=NONE, stroke=stroke(0.7, OUTLINE))
    outline = [pos(vx + 20 + 260 * (k % 2), vy + 20 + 180 * (k // 2 % 2)) for k in range(5)]
    add("Line", points=outline, stroke=stroke(0.7, OUTLINE))
    for _ in range(rng.randint(8, 14)):
        cx, cy = vx + rng.uniform(40, 260), vy + rng.uniform(40, 180)
        r = rng.choice([2.25, 3.4, 4.5, 6.6, 9.0])
        add("Circle", center=pos(cx, cy), radius=num(r), fill=NONE, stroke=stroke(0.5, OUTLINE))
        add("LineSegment", points=[pos(cx - r - 2, cy), pos(cx + r + 2, cy)],
            stroke=stroke(0.18, HIDDEN))
        add("LineSegment", points=[pos(cx, cy - r - 2), pos(cx, cy + r + 2)],
            stroke=stroke(0.18, HIDDEN))
    for _ in range(rng.randint(6, 10)):
        x0, y0 = vx + rng.uniform(10, 250), vy + rng.uniform(10, 170)
        pts = [pos(x0 + rng.uniform(-30, 30), y0 + rng.uniform(-30, 30)) for _ in range(rng.randint(2, 7))]
        add("Line", points=pts, stroke=stroke(0.35, HIDDEN))
    for _ in range(rng.randint(3, 6)):
        cx, cy = vx + rng.uniform(40, 260), vy + rng.uniform(40, 180)
        n = rng.randint(3, 8)
        pts = [pos(cx + 14 * (k % 3) - 10, cy + 9 * (k // 3) - 6) for k in range(n)]
        add("ConvexPolygon", points=pts, fill=HIGHLIGHT, stroke=stroke(0.3, OUTLINE))
    for k in range(24):
        x = vx + 30 + k * 10
        add("LineSegment", points=[pos(x, vy + 200), pos(x + 12, vy + 188)],
            stroke=stroke(0.13, HIDDEN))
    text(vx, vy - 18, title, 11, color=BLACK)

# Dimensions: extension lines, arrows and their values, some vertical.
dimension_values = ["120", "85", "42.5", "Ø12 H7", "Ø6.6 THRU", "R4", "R0.5", "M8×1.25",
                    "4× M5", "2× Ø3.2", "120 ±0.1", "15°", "45° × 1", "⌀20 g6", "0.02 A",
                    "Ra 1.6", "Ra 3.2", "√Ra 0.8", "60 +0.05/−0", "7.5"]
for vx, vy, _ in views:
    for k in range(18):
        value = rng.choice(dimension_values)
        y = vy + 230 + (k % 3) * 8
        x0 = vx + rng.uniform(0, 200)
        x1 = x0 + rng.uniform(30, 100)
        add("LineSegment", points=[pos(x0, y), pos(x1, y)], stroke=stroke(0.18, DIMENSION))
        add("ConvexPolygon", points=[pos(x0, y), pos(x0 + 3, y - 1), pos(x0 + 3, y + 1)],
            fill=DIMENSION, stroke=stroke(0.0, NONE))
        if k % 4 == 0:
            rotated(x0 - 6, vy + 110, value, 3.5 * 2, -90.0)
        else:
            text((x0 + x1) / 2, y - 7, value, 7, anchor=("Center", "Max"), color=DIMENSION)

# Callouts naming the sensor parts, several repeated in more than one view.
callouts = ["Accelerometer housing", "MEMS accelerometer, 3-axis, ±16 g", "Gyroscope carrier",
            "Magnetometer shield (µ-metal)", "Damping pad, 40 Shore A", "Cable gland PG7",
            "Mounting boss", "Fastener torque: 2.5 N·m", "Earth point ⏚", "Label plate",
            "Deceleration stop, PU 90 Shore A", "Connector J1 (8-pin)", "Connector J2 (4-pin)",
            "Potting compound", "Heat-set insert M3", "O-ring 20×1.5 NBR 70"]
for k in range(70):
    label = callouts[k % len(callouts)]
    x, y = rng.uniform(60, 1000), rng.uniform(60, 760)
    add("Circle", center=pos(x, y), radius=num(1.2), fill=NOTE, stroke=stroke(0.0, NONE))
    add("LineSegment", points=[pos(x, y), pos(x + 30, y - 20)], stroke=stroke(0.25, NOTE))
    text(x + 32, y - 26, label, 8 if k % 3 else 10)

# Balloons with item numbers.
for item in range(1, 25):
    x, y = rng.uniform(60, 1100), rng.uniform(60, 780)
    add("Circle", center=pos(x, y), radius=num(6.0), fill=WHITE, stroke=stroke(0.35, BLACK))
    text(x - 4, y - 5, str(item), 8, anchor=("Center", "Center"), color=BLACK, width=8)

# General notes: a multi-line text and paragraphs wrapped at several widths.
notes = ("NOTES:\n"
         "1. Break all sharp edges 0.2 × 45°.\n"
         "2. Tolerances to ISO 2768-mK unless stated.\n"
         "3. Surface finish Ra 3.2 µm unless stated.\n"
         "4. Mass ≈ 184 g.")
text(820, 560, notes, 9, anchor=("Min", "Min"), width=300)
paragraphs = [
    "The accelerometer is bonded to the carrier with a 0.1 mm layer of epoxy; cure 2 h at "
    "80 °C before the calibration run.",
    "Shock test: the assembly must survive a deceleration of 500 g for 1 ms on each axis "
    "without loss of bias stability.",
    "Route the gyroscope harness along the left rib and keep it at least 15 mm from the "
    "magnetometer to limit stray fields.",
    "Inspect every insert for pull-out strength (≥ 450 N) after potting; record the lot "
    "number on the traveller.",
    "Vibration profile: 20–2000 Hz random, 7.7 g rms, 3 minutes per axis; the accelerometer "
    "output must stay within ±2 % of nominal.",
    "All dimensions in millimetres. Do not scale this drawing.",
]
widths = [120.0, 150.0, 180.0, 240.0]
for k, paragraph in enumerate(paragraphs):
    for w in widths[: 2 + k % 3]:
        wrapped(820, 620 + k * 30, paragraph, 8 if k % 2 else 9, w)

# Revision table and title block.
revisions = [("A", "Initial release", "2026-03-02"), ("B", "Hole pattern moved 2 mm", "2026-05-19"),
             ("C", "Accelerometer footprint updated", "2026-09-30"),
             ("D", "Acceleration limits per test report TR-118", "2026-11-24")]
for k, (rev, what, when) in enumerate(revisions):
    y = 20 + k * 12
    add("Rect", rect=rect(880, y, 1170, y + 12), rounding=0.0, fill=NONE,
        stroke=stroke(0.25, BLACK))
    text(884, y + 1, rev, 8, color=BLACK, width=10)
    text(900, y + 1, what, 8, color=BLACK)
    text(1110, y + 1, when, 8, color=BLACK)
title_fields = [("TITLE", "Sensor bracket assembly"), ("DRAWING NO.", "KV-2231-004"),
                ("MATERIAL", "AlMg3 (EN AW-5754) H22"), ("SCALE", "2:1"), ("SHEET", "1 / 3"),
                ("DRAWN", "M. Okonkwo-Lindqvist"), ("CHECKED", "J. Seltz"),
                ("PROJECTION", "First angle ⊕")]
for k, (key, value) in enumerate(title_fields):
    y = 740 + (k // 2) * 22
    x = 880 + (k % 2) * 145
    add("Rect", rect=rect(x, y, x + 145, y + 22), rounding=0.0, fill=NONE,
        stroke=stroke(0.35, BLACK))
    text(x + 3, y + 2, key, 6, color=BLACK)
    text(x + 3, y + 10, value, 10, color=BLACK)
image(1040, 650, 1170, 730)
image(20, 760, 120, 825)

# Annotations that a drawing check typically leaves behind.
text(600, 800, 'Export name: "bracket\\rev D".svg', 8, color=HIDDEN)
text(600, 812, 'Check "acceleration" path: C:\\data\\accel\\run-07', 8, color=HIDDEN)
text(600, 824, "Acceleration", 12, color=BLACK)
text(300, 824, "", 8)

# A dense layer of hidden construction geometry, as the product records it when every
# sketch entity is visible.
while len(ops) < 1900:
    kind = rng.random()
    x, y = rng.uniform(20, 1160), rng.uniform(20, 820)
    if kind < 0.45:
        add("LineSegment", points=[pos(x, y), pos(x + rng.uniform(-40, 40), y + rng.uniform(-40, 40))],
            stroke=stroke(0.13, GRID))
    elif kind < 0.7:
        add("Circle", center=pos(x, y), radius=num(rng.uniform(0.5, 12)), fill=NONE,
            stroke=stroke(0.13, GRID))
    elif kind < 0.85:
        add("Rect", rect=rect(x, y, x + rng.uniform(2, 30), y + rng.uniform(2, 30)),
            rounding=num(rng.choice([0, 0, 1.5])), fill=NONE, stroke=stroke(0.13, GRID))
    else:
        add("Line", points=[pos(x + rng.uniform(-20, 20), y + rng.uniform(-20, 20)) for _ in range(rng.randint(0, 5))],
            stroke=stroke(0.13, GRID))

parser = argparse.ArgumentParser(description="Writes the recorded scene's draw list.")
parser.add_argument("--copies", type=int, default=1, help="how many times the scene is written")
arguments = parser.parse_args()
if arguments.copies < 1:
    parser.error("--copies must be at least 1")
scene = ops
ops = []
for k in range(arguments.copies):
    for op in scene:
        if k > 0:
            op = copy.deepcopy(op)
            fields = next(iter(op.values()))
            if "text" in fields:
                fields["text"] += f" #{k}"
        ops.append(op)

out = sys.stdout
out.write("[\n")
for k, op in enumerate(ops):
    line = json.dumps(op, ensure_ascii=False, separators=(",", ":"))
    out.write(line + (",\n" if k + 1 < len(ops) else "\n"))
out.write("]\n")
