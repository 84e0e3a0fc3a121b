"""Writes data/allkeys.dat, the key dictionary of the 全部属性 window.

Every key that the object sections of the two stock rules files (the
templates data/sys1.dat and data/sys2.dat) use gets one line: its kind of
value, the kinds of object it was seen in, its Chinese caption and a one-line
hint. The object sections are those named by BuildingTypes, InfantryTypes,
VehicleTypes and AircraftTypes, the weapons those objects name (and the
sections that carry both Damage and Warhead), and the projectiles and
warheads of those weapons.

The captions, hints and kinds are ours, in tools/keys.txt (UTF-8, one key a
line: "key | kind | caption | hint | caption for buildings", the last field
only where a building editor's caption differs). The script stops, naming
them, when a stock key has no line there or a line names a key the stock
files lack; --missing lists the keys without a line with sample values.
"""

import argparse
import collections
import os
import re
import sys

from rulesini import RulesFile, TYPE_LISTS

HERE = os.path.dirname(os.path.abspath(__file__))
KINDS = ("text", "yesno", "int", "decimal", "percent", "ref", "reflist", "colour")
LETTERS = {"BuildingTypes": "B", "InfantryTypes": "I", "VehicleTypes": "V", "AircraftTypes": "A"}
ORDER = "BIVAWPH"
WEAPON_KEY = re.compile(r"^(Elite)?(Primary|Secondary|Weapon\d+|OccupyWeapon)$|^(Death|Airburst|Shrapnel)Weapon$", re.I)


def stock_keys(paths):
    """key (lower case) -> [spelling, set of object letters, Counter of values], in first-seen order."""
    keys = collections.OrderedDict()

    def add(key, letter, value):
        entry = keys.setdefault(key.lower(), [key, set(), collections.Counter()])
        entry[1].add(letter)
        if value:
            entry[2][value] += 1

    for path in paths:
        rules = RulesFile(path)
        for type_list in TYPE_LISTS:
            for obj in rules.type_list(type_list):
                for key, value in rules.entries.get(obj.lower(), []):
                    add(key, LETTERS[type_list], value)
        weapons = rules.weapons()
        # Weapons named by the other keys that name one (multi-weapon units,
        # occupants, air bursts and shrapnel).
        for section in rules.order:
            for key, value in rules.entries[section.lower()]:
                if WEAPON_KEY.match(key) and rules.has_section(value) and value not in weapons:
                    weapons.append(value)
        projectiles = []
        warheads = [w for w in rules.type_list("Warheads") if rules.has_section(w)]
        for weapon in weapons:
            for key, value in rules.entries[weapon.lower()]:
                add(key, "W", value)
            for name, found in (("Projectile", projectiles), ("Warhead", warheads)):
                target = rules.get(weapon, name)
                if target and rules.has_section(target) and target.lower() not in [f.lower() for f in found]:
                    found.append(target)
        for section, letter in [(p, "P") for p in projectiles] + [(h, "H") for h in warheads]:
            for key, value in rules.entries[section.lower()]:
                add(key, letter, value)
    return keys


def read_translations(path):
    lines = collections.OrderedDict()
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            fields = [x.strip() for x in line.split("|")]
            if len(fields) < 4 or fields[1] not in KINDS or not fields[2] or not fields[3]:
                sys.exit(f"{path}:{number}: expected 'key | kind | caption | hint [| building caption]'")
            if any("\t" in x for x in fields):
                sys.exit(f"{path}:{number}: no tabs in the fields")
            lines[fields[0].lower()] = fields
    return lines


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", default=os.path.join(HERE, "..", "data"))
    parser.add_argument("--templates", default=os.path.join(HERE, "..", "data"))
    parser.add_argument("--missing", action="store_true", help="list the stock keys without a line, and stop")
    args = parser.parse_args()

    keys = stock_keys([os.path.join(args.templates, n) for n in ("sys1.dat", "sys2.dat")])
    ours = read_translations(os.path.join(HERE, "keys.txt"))
    missing = [k for k in keys if k not in ours]
    if args.missing:
        for k in missing:
            spelling, letters, values = keys[k]
            print(spelling, "".join(c for c in ORDER if c in letters),
                  ",".join(v for v, _ in values.most_common(4)), sep="\t")
        return
    extra = [ours[k][0] for k in ours if k not in keys]
    if missing or extra:
        sys.exit("keys.txt lacks: %s\nkeys.txt has keys the stock files lack: %s"
                 % (", ".join(keys[k][0] for k in missing) or "-", ", ".join(extra) or "-"))

    out = [
        "# Zerabel key dictionary: key, kind, objects (B building, I infantry, V vehicle, A aircraft,",
        "# W weapon, P projectile, H warhead), caption, hint, caption in the building editors.",
        "# Made by tools/make_keys.py from the stock rules files and tools/keys.txt; %d keys." % len(keys),
    ]
    for k, (spelling, letters, _) in keys.items():
        fields = ours[k]
        building = fields[4] if len(fields) > 4 else ""
        out.append("\t".join([spelling, fields[1], "".join(c for c in ORDER if c in letters),
                              fields[2], fields[3], building]).rstrip("\t"))
    with open(os.path.join(args.out, "allkeys.dat"), "wb") as f:
        f.write(("\r\n".join(out) + "\r\n").encode("gbk"))
    print("allkeys.dat: %d keys" % len(keys))


if __name__ == "__main__":
    main()
