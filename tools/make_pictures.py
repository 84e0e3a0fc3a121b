#!/usr/bin/env python3
"""Draws the program's three pictures and writes them as PNG files into data/.

form1.png (320x200): the main window picture, a tank before a radar tower at dusk.
form4.png (120x120): the decoration of the new-unit wizard, a tank drawn on a blueprint.
form6.png (64x64): the About window picture, a star on a radar screen.

Plain Python: shapes are filled on a four times finer grid and averaged down,
which smooths their edges; the PNG file is written with zlib and struct.

Usage: make_pictures.py [--out DIR]
"""

import argparse
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
FINE = 4  # fine grid cells per pixel along each axis


class Canvas:
    """An RGB picture drawn on a fine grid; coordinates are in pixels."""

    PNG_COLOUR_TYPE = 2  # RGB: the colour type of the PNG its rows() make

    def __init__(self, width, height, color):
        self.width, self.height = width, height
        self.w, self.h = width * FINE, height * FINE
        self.px = [[list(color) for _ in range(self.w)] for _ in range(self.h)]

    def _blend(self, x, y, color, alpha):
        p = self.px[y][x]
        for i in range(3):
            p[i] += (color[i] - p[i]) * alpha

    def vertical_gradient(self, top, bottom, y0=0, y1=None):
        y1 = self.height if y1 is None else y1
        for fy in range(int(y0 * FINE), min(self.h, int(y1 * FINE))):
            t = (fy / FINE - y0) / max(1e-9, (y1 - y0))
            c = [top[i] + (bottom[i] - top[i]) * t for i in range(3)]
            for fx in range(self.w):
                self.px[fy][fx] = list(c)

    def polygon(self, points, color, alpha=1.0):
        """Fills a polygon (even-odd rule) given by pixel coordinates."""
        pts = [(x * FINE, y * FINE) for x, y in points]
        ys = [p[1] for p in pts]
        for fy in range(max(0, int(min(ys))), min(self.h, int(math.ceil(max(ys))) + 1)):
            cy = fy + 0.5
            xs = []
            for (x0, y0), (x1, y1) in zip(pts, pts[1:] + pts[:1]):
                if (y0 <= cy < y1) or (y1 <= cy < y0):
                    xs.append(x0 + (cy - y0) * (x1 - x0) / (y1 - y0))
            xs.sort()
            for a, b in zip(xs[0::2], xs[1::2]):
                for fx in range(max(0, int(math.ceil(a - 0.5))), min(self.w, int(math.floor(b - 0.5)) + 1)):
                    self._blend(fx, fy, color, alpha)

    def rect(self, x0, y0, x1, y1, color, alpha=1.0):
        self.polygon([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], color, alpha)

    def ellipse(self, cx, cy, rx, ry, color, alpha=1.0, start=0.0, end=360.0):
        """Filled ellipse, or a pie slice of it between two angles (degrees, 0 = east, clockwise)."""
        steps = max(24, int((rx + ry) * 2))
        pts = []
        if end - start < 360:
            pts.append((cx, cy))
        for i in range(steps + 1):
            a = math.radians(start + (end - start) * i / steps)
            pts.append((cx + rx * math.cos(a), cy + ry * math.sin(a)))
        self.polygon(pts, color, alpha)

    def circle(self, cx, cy, r, color, alpha=1.0):
        self.ellipse(cx, cy, r, r, color, alpha)

    def ring(self, cx, cy, r, width, color, alpha=1.0):
        steps = max(32, int(r * 3))
        outer = [(cx + r * math.cos(2 * math.pi * i / steps), cy + r * math.sin(2 * math.pi * i / steps))
                 for i in range(steps)]
        ri = r - width
        inner = [(cx + ri * math.cos(2 * math.pi * i / steps), cy + ri * math.sin(2 * math.pi * i / steps))
                 for i in range(steps)]
        # Outer loop, then inner loop back: even-odd filling leaves the hole.
        self.polygon(outer + [outer[0]] + [inner[0]] + inner[::-1] + [inner[0]], color, alpha)

    def line(self, x0, y0, x1, y1, width, color, alpha=1.0):
        dx, dy = x1 - x0, y1 - y0
        length = math.hypot(dx, dy) or 1.0
        nx, ny = -dy / length * width / 2, dx / length * width / 2
        self.polygon([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)],
                     color, alpha)

    def star(self, cx, cy, r_out, r_in, color, alpha=1.0, points=5, turn=-90.0):
        pts = []
        for i in range(points * 2):
            r = r_out if i % 2 == 0 else r_in
            a = math.radians(turn + 180.0 * i / points)
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
        self.polygon(pts, color, alpha)

    def rows(self):
        """Pixel rows as bytes, each fine block averaged into one pixel."""
        n = FINE * FINE
        out = []
        for y in range(self.height):
            row = bytearray()
            block_rows = self.px[y * FINE:(y + 1) * FINE]
            for x in range(self.width):
                acc = [0.0, 0.0, 0.0]
                for br in block_rows:
                    for p in br[x * FINE:(x + 1) * FINE]:
                        acc[0] += p[0]
                        acc[1] += p[1]
                        acc[2] += p[2]
                row.extend(max(0, min(255, int(round(c / n)))) for c in acc)
            out.append(bytes(row))
        return out

    def save_png(self, path):
        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        raw = b"".join(b"\x00" + r for r in self.rows())
        png = (b"\x89PNG\r\n\x1a\n"
               + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, self.PNG_COLOUR_TYPE, 0, 0, 0))
               + chunk(b"IDAT", zlib.compress(raw, 9))
               + chunk(b"IEND", b""))
        with open(path, "wb") as f:
            f.write(png)


def tank_side(c, x, y, s, body, dark, light):
    """A tank seen from the side; (x, y) is the lower left corner of the tracks, s the scale."""
    # tracks
    c.polygon([(x + 4 * s, y), (x + 96 * s, y), (x + 104 * s, y - 9 * s), (x + 98 * s, y - 18 * s),
               (x + 2 * s, y - 18 * s), (x - 4 * s, y - 9 * s)], dark)
    for i in range(7):
        c.circle(x + (10 + i * 13.3) * s, y - 9 * s, 6 * s, light)
        c.circle(x + (10 + i * 13.3) * s, y - 9 * s, 2.5 * s, dark)
    # hull
    c.polygon([(x - 2 * s, y - 18 * s), (x + 104 * s, y - 18 * s), (x + 112 * s, y - 28 * s),
               (x + 88 * s, y - 34 * s), (x + 8 * s, y - 34 * s), (x - 8 * s, y - 26 * s)], body)
    c.line(x - 6 * s, y - 25 * s, x + 110 * s, y - 27 * s, 1.2 * s, light, 0.6)
    # turret and gun
    c.polygon([(x + 26 * s, y - 34 * s), (x + 80 * s, y - 34 * s), (x + 74 * s, y - 50 * s),
               (x + 36 * s, y - 52 * s), (x + 24 * s, y - 44 * s)], body)
    c.rect(x + 78 * s, y - 46 * s, x + 150 * s, y - 41 * s, body)
    c.rect(x + 144 * s, y - 47.5 * s, x + 154 * s, y - 39.5 * s, dark)
    c.rect(x + 44 * s, y - 56 * s, x + 58 * s, y - 51 * s, dark)
    c.line(x + 30 * s, y - 44 * s, x + 74 * s, y - 46 * s, 1.0 * s, light, 0.5)


def form1(path):
    c = Canvas(320, 200, (20, 24, 48))
    c.vertical_gradient((18, 22, 52), (228, 120, 52), 0, 150)
    c.vertical_gradient((70, 58, 44), (40, 34, 28), 150, 200)
    for sx, sy in ((22, 18), (64, 34), (101, 12), (150, 28), (187, 9), (240, 22), (296, 14), (276, 44),
                   (38, 58), (128, 50), (212, 40)):
        c.circle(sx, sy, 0.9, (255, 250, 220), 0.9)
    c.ellipse(160, 150, 210, 10, (250, 170, 80), 0.35)   # glow on the horizon
    # distant hills
    c.polygon([(0, 150), (0, 132), (40, 124), (90, 136), (140, 126), (190, 138), (230, 128), (270, 134),
               (320, 122), (320, 150)], (58, 40, 52))
    # radar tower on the right
    c.polygon([(246, 150), (258, 86), (266, 86), (278, 150)], (52, 56, 66))
    for yy in range(96, 150, 12):
        c.line(250 + (150 - yy) * 0.0, yy, 274, yy + 8, 1.2, (90, 96, 110))
    c.rect(250, 80, 274, 88, (70, 76, 90))
    c.ellipse(262, 64, 26, 17, (150, 160, 176), 1.0, 150, 390)   # dish
    c.ellipse(262, 58, 20, 9, (60, 66, 80))
    c.line(262, 64, 262, 40, 2, (150, 160, 176))
    c.circle(262, 38, 3, (240, 60, 50))
    # radar sweep
    c.ellipse(262, 40, 120, 120, (120, 255, 160), 0.10, 200, 240)
    c.ellipse(262, 40, 120, 120, (120, 255, 160), 0.08, 215, 240)
    # ground lines
    for i in range(6):
        yy = 156 + i * 8
        c.line(0, yy, 320, yy + 2, 0.8, (96, 80, 60), 0.5)
    # the tank
    c.ellipse(110, 176, 100, 7, (0, 0, 0), 0.35)
    tank_side(c, 40, 176, 0.95, (96, 112, 72), (40, 44, 34), (150, 160, 120))
    # a red star on the turret
    c.star(88, 141, 5, 2.1, (210, 40, 36))
    c.save_png(path)


def form4(path):
    c = Canvas(120, 120, (22, 64, 130))
    c.vertical_gradient((28, 76, 150), (16, 48, 104))
    grid = (120, 170, 230)
    for i in range(0, 121, 10):
        w = 0.7 if i % 40 else 1.2
        c.line(i, 0, i, 120, w, grid, 0.35)
        c.line(0, i, 120, i, w, grid, 0.35)
    white = (236, 244, 255)
    # tank from above, as outlines
    c.rect(28, 26, 44, 98, white, 0.9)
    c.rect(31, 29, 41, 95, (24, 70, 140))
    c.rect(76, 26, 92, 98, white, 0.9)
    c.rect(79, 29, 89, 95, (24, 70, 140))
    for yy in range(32, 96, 8):
        c.line(31, yy, 41, yy, 1, white, 0.6)
        c.line(79, yy, 89, yy, 1, white, 0.6)
    c.rect(40, 36, 80, 90, white, 0.9)
    c.rect(43, 39, 77, 87, (24, 70, 140))
    c.ring(60, 63, 14, 2.4, white)
    c.rect(58.5, 8, 61.5, 50, white)
    # a new-unit mark in the corner
    c.circle(98, 100, 13, (250, 196, 60))
    c.rect(96.3, 92, 99.7, 108, (24, 50, 100))
    c.rect(90, 98.3, 106, 101.7, (24, 50, 100))
    c.save_png(path)


def about_picture(c):
    """The About picture on a canvas of 64 units a side (a star on a radar screen)."""
    c.circle(32, 32, 30, (150, 26, 24))
    c.circle(32, 32, 26, (10, 40, 24))
    for r in (8, 16, 24):
        c.ring(32, 32, r, 0.8, (90, 220, 120), 0.6)
    c.line(6, 32, 58, 32, 0.7, (90, 220, 120), 0.5)
    c.line(32, 6, 32, 58, 0.7, (90, 220, 120), 0.5)
    c.ellipse(32, 32, 26, 26, (120, 255, 150), 0.35, -80, -20)
    c.star(32, 33, 15, 6.2, (250, 214, 70))
    c.circle(46, 18, 1.6, (200, 255, 200))


def form6(path):
    c = Canvas(64, 64, (16, 20, 28))
    about_picture(c)
    c.save_png(path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(REPO, "data"))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for name, draw in (("form1.png", form1), ("form4.png", form4), ("form6.png", form6)):
        draw(os.path.join(args.out, name))
        print(name)


if __name__ == "__main__":
    main()
