#!/usr/bin/env python3
"""Writes the catalogue files of data/ from the two stock rules files and names.tsv.

Line catalogues (one entry a line): buiding.dat, car.dat, sol.dat, pla.dat hold
"ID=name" for every ID of the Red Alert 2 type lists; weapons.dat and
yweapons.dat hold one weapon ID a line for Red Alert 2 and Yuri's Revenge.
Keyed catalogues ybuiding.dat, ycar.dat, ysol.dat, ypla.dat hold a section
[type] with "ID=name" for every ID of the type lists of both editions.
new.dat is written empty. Everything is GBK with CR LF line ends.

Usage: make_catalogues.py [--corpus DIR] [--out DIR]
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import rulesini  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)

KINDS = {
    "building": "BuildingTypes",
    "vehicle": "VehicleTypes",
    "infantry": "InfantryTypes",
    "aircraft": "AircraftTypes",
}
LINE_CATALOGUES = {"building": "buiding.dat", "vehicle": "car.dat",
                   "infantry": "sol.dat", "aircraft": "pla.dat"}
KEYED_CATALOGUES = {"building": "ybuiding.dat", "vehicle": "ycar.dat",
                    "infantry": "ysol.dat", "aircraft": "ypla.dat"}


def read_names(path):
    """(kind, lower-case ID) -> (name, Red Alert 2 name)."""
    names = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            fields = line.split("\t")
            if len(fields) not in (3, 4) or fields[0] not in KINDS or not fields[2]:
                sys.exit(f"{path}:{number}: expected kind, ID, name [, Red Alert 2 name]")
            key = (fields[0], fields[1].lower())
            if key in names:
                sys.exit(f"{path}:{number}: {fields[1]} is named twice")
            ra2 = fields[3] if len(fields) == 4 and fields[3] else fields[2]
            for n in (fields[2], ra2):
                try:
                    n.encode("gbk")
                except UnicodeEncodeError:
                    sys.exit(f"{path}:{number}: name {n!r} cannot be written in GBK")
                if "=" in n or n != n.strip():
                    sys.exit(f"{path}:{number}: name {n!r} holds '=' or outer blanks")
            names[key] = (fields[2], ra2)
    return names


def write_lines(path, lines):
    data = "".join(line + "\r\n" for line in lines).encode("gbk")
    with open(path, "wb") as f:
        f.write(data)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--corpus", default=os.path.join(REPO, "..", "shared", "corpus"))
    parser.add_argument("--out", default=os.path.join(REPO, "data"))
    args = parser.parse_args()

    ra2 = rulesini.RulesFile(os.path.join(args.corpus, "ra2-rules.ini"))
    yr = rulesini.RulesFile(os.path.join(args.corpus, "yr-rules.ini"))
    names = read_names(os.path.join(HERE, "names.tsv"))

    missing, used = [], set()

    def name_of(kind, ident, edition):
        entry = names.get((kind, ident.lower()))
        if entry is None:
            missing.append(f"{kind}\t{ident}")
            return "?"
        used.add((kind, ident.lower()))
        return entry[1] if edition == "ra2" else entry[0]

    os.makedirs(args.out, exist_ok=True)
    outputs = {}
    for kind, section in KINDS.items():
        ra2_ids = ra2.type_list(section)
        lines = [f"{i}={name_of(kind, i, 'ra2')}" for i in ra2_ids]
        outputs[LINE_CATALOGUES[kind]] = lines

        union = list(ra2_ids)
        seen = {i.lower() for i in union}
        for i in yr.type_list(section):
            if i.lower() not in seen:
                seen.add(i.lower())
                union.append(i)
        outputs[KEYED_CATALOGUES[kind]] = ["[type]"] + [f"{i}={name_of(kind, i, 'yr')}" for i in union]

    if missing:
        sys.exit("names.tsv lacks these IDs:\n" + "\n".join(missing))
    unused = sorted(k for k in names if k not in used)
    if unused:
        print("note: names.tsv names IDs that no type list holds:",
              ", ".join(i for _, i in unused), file=sys.stderr)

    outputs["weapons.dat"] = ra2.weapons()
    outputs["yweapons.dat"] = yr.weapons()
    for file_name, lines in outputs.items():
        write_lines(os.path.join(args.out, file_name), lines)
        header = 1 if file_name in KEYED_CATALOGUES.values() else 0
        print(f"{file_name}: {len(lines) - header} entries")
    with open(os.path.join(args.out, "new.dat"), "wb"):
        pass
    print("new.dat: empty")


if __name__ == "__main__":
    main()
