#!/usr/bin/env python3
"""Writes data/help.txt, the usage guide the main window shows, from help_source.txt.

help_source.txt is kept as UTF-8 with LF line ends so that it is easy to edit;
the program reads help.txt as GBK text, so it is written GBK with CR LF. Lines
starting with "#" are notes and are left out; the sections (lines starting
with "【") are listed where "{目录}" stands, and a pointer to a section
("见【……】") that does not exist stops the tool.

Usage: make_help.py [--out DIR]
"""

import argparse
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)


def with_contents(lines):
    """The lines with the list of sections (the lines starting with "【") where
    "{目录}" stands; a section another line points to ("见【……】") must exist."""
    sections = [line.strip() for line in lines if line.startswith("【")]
    for line in lines:
        for name in re.findall(r"见(【[^】]+】)", line):
            if name not in sections:
                sys.exit(f"help_source.txt points to {name}, which is no section")
    contents = ["目录"] + ["  " + name for name in sections]
    out = []
    for line in lines:
        out.extend(contents if line.strip() == "{目录}" else [line])
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(REPO, "data"))
    args = parser.parse_args()
    with open(os.path.join(HERE, "help_source.txt"), encoding="utf-8") as f:
        lines = [line for line in f.read().splitlines() if not line.startswith("#")]
    lines = with_contents(lines)
    text = "".join(line.rstrip() + "\r\n" for line in lines)
    try:
        data = text.encode("gbk")
    except UnicodeEncodeError as error:
        sys.exit(f"help_source.txt holds a character that GBK cannot hold: {error}")
    os.makedirs(args.out, exist_ok=True)
    with open(os.path.join(args.out, "help.txt"), "wb") as f:
        f.write(data)
    print(f"help.txt: {len(lines)} lines")


if __name__ == "__main__":
    main()
