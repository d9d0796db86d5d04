#!/usr/bin/python3
"""Draws the main window's pictures and writes them next to this script.

background.png          1600x1200, 8-bit RGB: a calm pale-blue field with soft light glows
icon.png                200x200, 8-bit RGBA: a round blue badge with an up and a down arrow
control_buttons.kitpkg  picture package; part "控制按钮关闭" under "控制按钮" holds the
                        close button's three 39x20 RGBA states: normal, hover, pressed

Standard library only; the output is the same on every run.
"""

import base64
import json
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
PACKAGE_FORMAT = "kit-pictures/1"


def png_bytes(width, height, rows, alpha):
    """Encodes rows (bytearrays of RGB or RGBA pixels) as a PNG, Up-filtered."""

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = bytearray()
    previous = bytearray(len(rows[0]))
    for row in rows:
        raw.append(2)  # Up filter: smooth pictures compress far better
        raw.extend((a - b) & 0xFF for a, b in zip(row, previous))
        previous = row
    header = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


# --- background ---------------------------------------------------------------------------

BAYER = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def background():
    width, height = 1600, 1200
    top_left, bottom_right = (236, 244, 251), (208, 224, 240)
    glows = [  # centre x, centre y, radius, strength
        (300, 260, 520, 0.55), (1330, 300, 430, 0.35), (980, 1050, 620, 0.45)]
    rows = []
    for y in range(height):
        row = bytearray(width * 3)
        wave = 980 + 60 * math.sin(y / 1200 * math.pi)
        for x in range(width):
            colour = mix(top_left, bottom_right, (x / width * 0.45 + y / height * 0.55))
            light = 0.0
            for cx, cy, radius, strength in glows:
                d2 = ((x - cx) ** 2 + (y - cy) ** 2) / (radius * radius)
                if d2 < 1.0:
                    light += strength * (1.0 - d2) ** 2
            # A faint diagonal band of lighter blue across the lower right.
            band = x * 0.35 + y - wave
            if -140 < band < 140:
                light += 0.12 * (1 + math.cos(band / 140 * math.pi)) / 2
            colour = mix(colour, (255, 255, 255), min(light, 1.0) * 0.6)
            dither = (BAYER[y & 3][x & 3] + 0.5) / 16
            i = x * 3
            row[i] = min(255, int(colour[0] + dither))
            row[i + 1] = min(255, int(colour[1] + dither))
            row[i + 2] = min(255, int(colour[2] + dither))
        rows.append(row)
    return png_bytes(width, height, rows, alpha=False)


# --- shapes drawn by supersampling ----------------------------------------------------------

def inside_polygon(px, py, points):
    inside = False
    j = len(points) - 1
    for i, (xi, yi) in enumerate(points):
        xj, yj = points[j]
        if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def inside_rounded_rect(px, py, left, top, right, bottom, radius):
    cx = min(max(px, left + radius), right - radius)
    cy = min(max(py, top + radius), bottom - radius)
    return (px - cx) ** 2 + (py - cy) ** 2 <= radius * radius


def render(width, height, layers, samples=4):
    """layers: list of (predicate(x, y), colour(x, y) -> RGBA); painted bottom to top."""
    rows = []
    step = 1.0 / samples
    for y in range(height):
        row = bytearray(width * 4)
        for x in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]  # premultiplied
            for sy in range(samples):
                for sx in range(samples):
                    px, py = x + (sx + 0.5) * step, y + (sy + 0.5) * step
                    r = g = b = a = 0.0
                    for covers, colour in layers:
                        if covers(px, py):
                            cr, cg, cb, ca = colour(px, py)
                            ca /= 255.0
                            r, g, b = (cr * ca + r * (1 - ca), cg * ca + g * (1 - ca),
                                       cb * ca + b * (1 - ca))
                            a = ca + a * (1 - ca)
                    acc[0] += r
                    acc[1] += g
                    acc[2] += b
                    acc[3] += a
            n = samples * samples
            alpha = acc[3] / n
            i = x * 4
            if alpha > 0:
                for k in range(3):
                    row[i + k] = min(255, round(acc[k] / n / alpha))
            row[i + 3] = round(alpha * 255)
        rows.append(row)
    return png_bytes(width, height, rows, alpha=True)


# --- icon -----------------------------------------------------------------------------------

def icon():
    size = 200
    c = size / 2

    def badge(x, y):
        return (x - c) ** 2 + (y - c) ** 2 <= 94 ** 2

    def badge_colour(x, y):
        t = (x + y) / (2 * size)
        return (*mix((86, 170, 235), (30, 96, 176), t), 255)

    def rim(x, y):
        d = math.hypot(x - c, y - c)
        return 86 <= d <= 90

    def up_arrow(x, y):
        return inside_polygon(x, y, [(64, 36), (102, 84), (78, 84), (78, 160), (50, 160),
                                     (50, 84), (26, 84)])

    def down_arrow(x, y):
        return inside_polygon(x, y, [(136, 164), (174, 116), (150, 116), (150, 40),
                                     (122, 40), (122, 116), (98, 116)])

    return render(size, size, [
        (badge, badge_colour),
        (rim, lambda x, y: (255, 255, 255, 70)),
        (up_arrow, lambda x, y: (255, 255, 255, 255)),
        (down_arrow, lambda x, y: (226, 242, 255, 235)),
    ], samples=3)


# --- close button ---------------------------------------------------------------------------

def close_button(state):
    width, height = 39, 20
    cx, cy, arm = 19.5, 10.0, 4.5
    if state == "pressed":
        cy += 0.6  # the glyph sinks a little when pressed

    def cross(x, y):
        return min(segment_distance(x, y, cx - arm, cy - arm, cx + arm, cy + arm),
                   segment_distance(x, y, cx - arm, cy + arm, cx + arm, cy - arm)) <= 0.85

    def plate(x, y):
        return inside_rounded_rect(x, y, 0.5, 0.5, width - 0.5, height - 0.5, 4)

    layers = []
    if state == "normal":
        layers.append((plate, lambda x, y: (255, 255, 255, 40)))
        layers.append((cross, lambda x, y: (70, 78, 88, 230)))
    else:
        top, bottom = ((236, 96, 86), (208, 58, 52)) if state == "hover" else \
            ((170, 38, 34), (196, 52, 46))
        layers.append((plate, lambda x, y: (*mix(top, bottom, y / height), 255)))
        layers.append((cross, lambda x, y: (255, 255, 255, 255)))
    return render(width, height, layers)


def package(parts):
    """Files {group: {part: [png bytes]}} as the kit's picture package (UTF-8 JSON)."""
    groups = {group: {name: [base64.b64encode(p).decode("ascii") for p in pictures]
                      for name, pictures in members.items()}
              for group, members in parts.items()}
    text = json.dumps({"format": PACKAGE_FORMAT, "groups": groups}, ensure_ascii=False,
                      indent=1)
    return (text + "\n").encode("utf-8")


def main():
    outputs = {
        "background.png": background(),
        "icon.png": icon(),
        "control_buttons.kitpkg": package({"控制按钮": {"控制按钮关闭": [
            close_button("normal"), close_button("hover"), close_button("pressed")]}}),
    }
    for name, data in outputs.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)
        print(f"{name}: {len(data)} bytes")


if __name__ == "__main__":
    main()
