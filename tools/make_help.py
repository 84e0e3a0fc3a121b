#!/usr/bin/env python3
"""Writes data/help.txt, the usage guide the main window shows, from help_source.txt.

help_source.txt is kept as UTF-8 with LF line ends so that it is easy to edit;
the program reads help.txt as GBK text, so it is written GBK with CR LF.

Usage: make_help.py [--out DIR]
"""

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(REPO, "data"))
    args = parser.parse_args()
    with open(os.path.join(HERE, "help_source.txt"), encoding="utf-8") as f:
        lines = f.read().splitlines()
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
