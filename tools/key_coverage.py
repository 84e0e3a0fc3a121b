"""Tells how much of a rules file the key dictionary captions.

    python3 tools/key_coverage.py FILE... [--dictionary data/allkeys.dat] [--missing N]

For each file: the share of its distinct keys the dictionary has an entry
for, and the share of its key lines. Keys are compared without regard to
letter case; the patterns of the dictionary ("#" a run of digits, "*" any
text) count as the 全部属性 window matches them. The entries of the type
lists (keys made of digits only, and the "+=" entries extensions allow, read
as the key "+") are list items, not keys, and are not counted. --missing N lists the N most used keys without an entry.
"""

import argparse
import collections
import os
import re
import sys

from rulesini import RulesFile

HERE = os.path.dirname(os.path.abspath(__file__))
# Sections whose keys are names the file chooses, not keys the game knows.
NAME_SECTIONS = {s.lower() for s in (
    "BuildingTypes", "InfantryTypes", "VehicleTypes", "AircraftTypes", "Warheads", "SuperWeaponTypes",
    "Animations", "ParticleSystems", "Particles", "VoxelAnims", "Countries", "OverlayTypes", "TerrainTypes",
    "SmudgeTypes", "Tiberiums", "Sides", "VariableNames", "ArmorTypes", "MouseCursors", "Colors", "ColorAdd",
    "GenericPrerequisites", "AttachEffectTypes", "ShieldTypes", "RadiationTypes", "DigitalDisplayTypes",
    "SelectBoxTypes", "BannerTypes", "InsigniaTypes", "LaserTrailTypes", "TunnelTypes")}


def read_dictionary(path):
    """(set of exact keys, list of compiled patterns), lower case."""
    exact, patterns = set(), []
    with open(path, "rb") as f:
        for line in f.read().decode("gbk").splitlines():
            if not line.strip() or line.startswith("#"):
                continue
            key = line.split("\t", 1)[0].strip().lower()
            if "#" in key or "*" in key:
                text = "".join("[0-9]+" if c == "#" else ".+" if c == "*" else re.escape(c) for c in key)
                patterns.append(re.compile(text + r"\Z"))
            else:
                exact.add(key)
    return exact, patterns


def coverage(path, exact, patterns):
    """(distinct keys, captioned, key lines, captioned lines, Counter of the keys without an entry,
    the keys that only stand in sections of names)."""
    rules = RulesFile(path)
    lines = collections.Counter()
    elsewhere = set()
    for section in rules.order:
        for key, _ in rules.entries[section.lower()]:
            if not key.isdigit() and key != "+":
                lines[key.lower()] += 1
                if section.lower() not in NAME_SECTIONS:
                    elsewhere.add(key.lower())
    known = {k for k in lines if k in exact or any(p.match(k) for p in patterns)}
    unknown = collections.Counter({k: n for k, n in lines.items() if k not in known})
    names = {k for k in lines if k not in elsewhere}
    return len(lines), len(known), sum(lines.values()), sum(lines[k] for k in known), unknown, names


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("files", nargs="+")
    parser.add_argument("--dictionary", default=os.path.join(HERE, "..", "data", "allkeys.dat"))
    parser.add_argument("--missing", type=int, default=0, help="list this many of the most used unknown keys")
    args = parser.parse_args()
    exact, patterns = read_dictionary(args.dictionary)
    for path in args.files:
        keys, known, total, known_lines, unknown, names = coverage(path, exact, patterns)
        if not keys:
            print(f"{path}: no keys")
            continue
        print(f"{path}: {known}/{keys} distinct keys ({100.0 * known / keys:.1f} %), "
              f"{known_lines}/{total} key lines ({100.0 * known_lines / total:.1f} %)")
        named = len(names - set(unknown))
        rest, rest_known = keys - len(names), known - named
        if names and rest:
            print(f"  without the {len(names)} keys that only name things in sections of names: "
                  f"{rest_known}/{rest} ({100.0 * rest_known / rest:.1f} %)")
        if args.missing:
            print("  without an entry: " + ", ".join(f"{k} ({n})" for k, n in unknown.most_common(args.missing)))


if __name__ == "__main__":
    sys.exit(main())
