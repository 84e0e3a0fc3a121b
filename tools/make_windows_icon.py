#!/usr/bin/env python3
"""Makes packaging/windows/zerabel.ico, the icon Windows shows for zerabel.exe:
the About picture (data/form6.png, drawn by make_pictures.py) drawn afresh at
each size Windows asks for, 16 to 256 pixels, so that the task bar, Explorer's
lists and its large icons each get a sharp picture. Each image is a PNG with
an alpha channel, as Windows Vista and later read them: the round badge stands
on nothing, not on a dark square.

Usage: make_windows_icon.py [--out FILE]
"""
import argparse
import pathlib
import struct
import sys

here = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(here))
import make_pictures  # noqa: E402

SIZES = (16, 20, 24, 32, 40, 48, 64, 96, 128, 256)


class AlphaCanvas(make_pictures.Canvas):
    """The pictures' canvas with coverage: it starts transparent, each fine
    cell holds its colour premultiplied by its alpha, and the PNG is RGBA."""

    PNG_COLOUR_TYPE = 6  # RGBA

    def __init__(self, width, height):
        super().__init__(width, height, (0, 0, 0))
        self.px = [[[0.0, 0.0, 0.0, 0.0] for _ in range(self.w)] for _ in range(self.h)]

    def _blend(self, x, y, color, alpha):
        p = self.px[y][x]
        for i in range(3):
            p[i] = color[i] * alpha + p[i] * (1.0 - alpha)
        p[3] = alpha + p[3] * (1.0 - alpha)

    def rows(self):
        """RGBA pixel rows, each fine block averaged into one pixel."""
        n = make_pictures.FINE * make_pictures.FINE
        fine = make_pictures.FINE
        out = []
        for y in range(self.height):
            row = bytearray()
            block_rows = self.px[y * fine:(y + 1) * fine]
            for x in range(self.width):
                acc = [0.0, 0.0, 0.0, 0.0]
                for br in block_rows:
                    for p in br[x * fine:(x + 1) * fine]:
                        for i in range(4):
                            acc[i] += p[i]
                alpha = acc[3] / n
                if alpha <= 0.0:
                    row.extend(b"\0\0\0\0")
                    continue
                row.extend(max(0, min(255, int(round(acc[i] / n / alpha)))) for i in range(3))
                row.append(max(0, min(255, int(round(alpha * 255)))))
            out.append(bytes(row))
        return out


class Scaled:
    """A canvas of `size` pixels drawn in the 64 units of the About picture."""

    def __init__(self, size):
        self.canvas = AlphaCanvas(size, size)
        self.s = size / 64.0

    def circle(self, cx, cy, r, color, alpha=1.0):
        s = self.s
        self.canvas.circle(cx * s, cy * s, r * s, color, alpha)

    def ring(self, cx, cy, r, width, color, alpha=1.0):
        s = self.s
        # A ring no thinner than half a pixel, so that small icons keep it.
        self.canvas.ring(cx * s, cy * s, r * s, max(width * s, 0.5), color, alpha)

    def line(self, x0, y0, x1, y1, width, color, alpha=1.0):
        s = self.s
        self.canvas.line(x0 * s, y0 * s, x1 * s, y1 * s, max(width * s, 0.5), color, alpha)

    def ellipse(self, cx, cy, rx, ry, color, alpha=1.0, start=0.0, end=360.0):
        s = self.s
        self.canvas.ellipse(cx * s, cy * s, rx * s, ry * s, color, alpha, start, end)

    def star(self, cx, cy, r_out, r_in, color, alpha=1.0, points=5, turn=-90.0):
        s = self.s
        self.canvas.star(cx * s, cy * s, r_out * s, r_in * s, color, alpha, points, turn)


def png_of(size, work):
    picture = Scaled(size)
    make_pictures.about_picture(picture)
    path = work / f"icon-{size}.png"
    picture.canvas.save_png(str(path))
    return path.read_bytes()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=here.parent / "packaging" / "windows" / "zerabel.ico", type=pathlib.Path)
    args = parser.parse_args()
    args.out.parent.mkdir(parents=True, exist_ok=True)
    work = args.out.parent
    images = []
    for size in SIZES:
        images.append((size, png_of(size, work)))
        (work / f"icon-{size}.png").unlink()
    # ICONDIR, one ICONDIRENTRY per image (0 stands for 256), then the pictures.
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    for size, png in images:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(png), offset)
        offset += len(png)
    args.out.write_bytes(header + entries + b"".join(png for _, png in images))
    print(f"wrote {args.out} ({', '.join(str(s) for s in SIZES)} px)")


if __name__ == "__main__":
    main()
