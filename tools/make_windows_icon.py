#!/usr/bin/env python3
"""Makes packaging/windows/zerabel.ico, the icon Windows shows for zerabel.exe,
from data/form6.png (the picture the program's windows and the Linux desktop
entry carry). The icon holds the PNG itself, as Windows Vista and later read it."""
import argparse
import pathlib
import struct

here = pathlib.Path(__file__).resolve().parent.parent
parser = argparse.ArgumentParser(description=__doc__)
parser.add_argument("--png", default=here / "data" / "form6.png", type=pathlib.Path)
parser.add_argument("--out", default=here / "packaging" / "windows" / "zerabel.ico", type=pathlib.Path)
args = parser.parse_args()

png = args.png.read_bytes()
if png[:8] != b"\x89PNG\r\n\x1a\n":
    raise SystemExit(f"{args.png} is no PNG")
width, height = struct.unpack(">II", png[16:24])
if width > 256 or height > 256:
    raise SystemExit(f"{args.png} is larger than an icon may be")
# ICONDIR, one ICONDIRENTRY (0 stands for 256), then the picture.
header = struct.pack("<HHH", 0, 1, 1)
entry = struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(png), 6 + 16)
args.out.parent.mkdir(parents=True, exist_ok=True)
args.out.write_bytes(header + entry + png)
print(f"wrote {args.out} ({width}x{height})")
