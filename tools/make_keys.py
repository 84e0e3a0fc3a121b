"""Writes data/allkeys.dat, the key dictionary of the 全部属性 window.

Two sources of keys:

* every key of every section of the two stock rules files (the templates
  data/sys1.dat and data/sys2.dat): the objects of the type lists, the
  weapons, projectiles and warheads they name, the game-wide sections such as
  [General] and [AudioVisual], the overlays, terrain, smudges and tiberiums.
  The numbered entries of the type lists are list items, not keys. The kinds
  of object each key was seen in are the file's; its kind of value, caption
  and hint are ours, in tools/keys.txt;
* the keys the game reads that the stock files' sections leave out, as their
  own comments document them (tools/keys_game.txt), and the keys the engine
  extensions read (tools/keys_ares.txt, tools/keys_phobos.txt), taken from
  their public documentation: there the line itself says where the key goes.

tools/keys.txt holds one stock key a line, UTF-8:

    key[@scope] | kind | caption | hint [| caption for buildings]

A scope gives a key that means different things in different places a line
for each: letters of object kinds ("Name@G") and, for the game-wide sections
or the lists of the other objects, the places in brackets
("Speed@G[JumpjetControls]"). A stock key takes the line of the narrowest
scope that holds it. The extensions' files hold

    key | kind | where | caption | hint

where is letters with places in brackets as above ("G[General]",
"O[ShieldTypes]", "BIVA"); a key's "@..." there only tells its lines apart. In a key, "#" stands for a run of digits and "*"
for any text (patterns the dictionary matches after the exact keys).

The script stops, naming them, when a stock key has no line, a line of
keys.txt matches no stock key, or an extension's line only repeats a stock
key; --missing lists the stock keys without a line, with sample values.
"""

import argparse
import collections
import os
import re
import sys

from rulesini import RulesFile

HERE = os.path.dirname(os.path.abspath(__file__))
KINDS = ("text", "yesno", "int", "decimal", "percent", "ref", "reflist", "colour")
# The letters of src/rules/objectkinds.h, in the order the file lists them.
ORDER = "BIVAWPHSNYRXCDGO"
# The type lists and the kind of their objects; "O" also names its list.
TYPE_LISTS = (
    ("BuildingTypes", "B"), ("InfantryTypes", "I"), ("VehicleTypes", "V"), ("AircraftTypes", "A"),
    ("Warheads", "H"), ("SuperWeaponTypes", "S"), ("Animations", "N"), ("ParticleSystems", "Y"),
    ("Particles", "R"), ("VoxelAnims", "X"), ("Countries", "C"),
    ("OverlayTypes", "O"), ("TerrainTypes", "O"), ("SmudgeTypes", "O"), ("Tiberiums", "O"),
)
# Sections whose keys are the IDs of a list, not keys.
LIST_SECTIONS = {name.lower() for name, _ in TYPE_LISTS} | {"sides", "variablenames"}
# The game-wide sections the game reads by name (the lands and missions among them).
GLOBAL_SECTIONS = (
    "General", "JumpjetControls", "SpecialWeapons", "AudioVisual", "CrateRules", "CombatDamage",
    "Radiation", "ElevationModel", "WallModel", "MultiplayerDialogSettings", "Maximums", "AI",
    "AIGenerals", "IQ", "Colors", "ColorAdd", "Easy", "Normal", "Difficult", "Powerups",
    "Clear", "Rough", "Road", "Water", "Rock", "Wall", "Tiberium", "Weeds", "Beach", "Ice",
    "Railroad", "Tunnel",
    "Sleep", "Harmless", "Sticky", "Attack", "Move", "Patrol", "QMove", "Retreat", "Guard", "Enter",
    "Eaten", "Capture", "Harvest", "Area Guard", "Return", "Stop", "Ambush", "Hunt", "Unload",
    "Sabotage", "Construction", "Selling", "Repair", "Rescue", "Missile", "Open",
)
WEAPON_KEY = re.compile(
    r"^(Elite)?(Primary|Secondary|Weapon\d+|OccupyWeapon)$|^(Death|Airburst|Shrapnel)Weapon$|^WeaponType$", re.I)
PROJECTILE_KEY = re.compile(r"^Projectile$|^(Nuke|EMPulse)Projectile$", re.I)
SCOPE = re.compile(r"^([A-Z]+)(?:\[([^\]]*)\])?$")
# The game's own keys the stock files leave out come first, then the extensions'.
ENGINES = (("", "keys_game.txt"), ("Ares", "keys_ares.txt"), ("Phobos", "keys_phobos.txt"))


class Occurrences:
    """Where one key was seen: letters, and places (sections or lists) per letter."""

    def __init__(self, spelling):
        self.spelling = spelling
        self.places = collections.OrderedDict()  # letter -> OrderedDict of places
        self.values = collections.Counter()

    def add(self, letter, place, value):
        places = self.places.setdefault(letter, collections.OrderedDict())
        if place:
            places.setdefault(place, None)
        if value:
            self.values[value] += 1


def classify(rules):
    """(section name, letter, place) for each section of a rules file that holds keys."""
    found = collections.OrderedDict()  # lower-case name -> list of (letter, place)

    def put(name, letter, place=""):
        if rules.has_section(name):
            where = found.setdefault(name.lower(), [])
            if (letter, place) not in where:
                where.append((letter, place))

    for type_list, letter in TYPE_LISTS:
        for obj in rules.type_list(type_list):
            put(obj, letter, type_list if letter == "O" else "")
    for name in GLOBAL_SECTIONS:
        put(name, "G", rules.section_name(name) if rules.has_section(name) else "")
    # Weapons, projectiles and warheads are the sections other values name;
    # a section a list already registers keeps that kind (a country named
    # Special is no warhead, though a weapon may name one so).
    listed = set(found)
    weapons = [w for w in rules.weapons()]
    for section in rules.order:
        for key, value in rules.entries[section.lower()]:
            if WEAPON_KEY.match(key) and rules.has_section(value):
                weapons.append(value)
    for weapon in weapons:
        if weapon.lower() not in listed:
            put(weapon, "W")
    for section in rules.order:
        for key, value in rules.entries[section.lower()]:
            if value.lower() in listed:
                continue
            if PROJECTILE_KEY.match(key) and rules.has_section(value):
                put(value, "P")
            elif key.lower() == "warhead" and rules.has_section(value):
                put(value, "H")
    # What is left (objects the lists forget) is taken for the kind most of its keys belong to.
    letters_of = collections.defaultdict(set)
    for low, where in found.items():
        for key, _ in rules.entries[low]:
            letters_of[key.lower()].update(letter for letter, _ in where)
    for section in rules.order:
        low = section.lower()
        if low in found or low in LIST_SECTIONS or not rules.entries[low]:
            continue
        votes = collections.Counter()
        for key, _ in rules.entries[low]:
            votes.update(letters_of.get(key.lower(), ()))
        if votes:
            best = max(votes.values())
            found[low] = [(next(c for c in ORDER if votes[c] == best), "")]
        else:
            sys.exit(f"{rules.path}: cannot tell what [{section}] is")
    return found


def stock_keys(paths):
    """key (lower case) -> Occurrences, in first-seen order."""
    keys = collections.OrderedDict()
    for path in paths:
        rules = RulesFile(path)
        for low, where in classify(rules).items():
            for key, value in rules.entries[low]:
                entry = keys.setdefault(key.lower(), Occurrences(key))
                for letter, place in where:
                    entry.add(letter, place, value)
    return keys


def parse_scope(text, where):
    m = SCOPE.match(text)
    if not m or any(c not in ORDER for c in m.group(1)):
        sys.exit(f"{where}: '{text}' is not a scope (letters of {ORDER}, places in brackets)")
    places = [p.strip() for p in (m.group(2) or "").split(",") if p.strip()]
    return m.group(1), places


def read_lines(path, fields_wanted):
    """The lines of one of our files as lists of fields, with their numbers."""
    out = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            fields = [x.strip() for x in line.split("|")]
            if len(fields) < fields_wanted or not all(fields[:fields_wanted]):
                sys.exit(f"{path}:{number}: too few fields")
            if any("\t" in x for x in fields):
                sys.exit(f"{path}:{number}: no tabs in the fields")
            out.append((f"{path}:{number}", fields))
    return out


class Line:
    def __init__(self, where, key, kind, letters, places, caption, hint, building=""):
        if kind not in KINDS:
            sys.exit(f"{where}: unknown kind '{kind}'")
        self.where, self.key, self.kind = where, key, kind
        self.letters, self.places = letters, places
        self.caption, self.hint, self.building = caption, hint, building

    def holds(self, letter, place):
        if self.letters is None:
            return True
        return letter in self.letters and (not self.places or place.lower() in [p.lower() for p in self.places])

    def narrowness(self):
        return 0 if self.letters is None else (2 if self.places else 1)


def read_translations(path):
    """key (lower case) -> [Line], narrowest scope first."""
    lines = collections.defaultdict(list)
    for where, fields in read_lines(path, 4):
        key, _, scope = fields[0].partition("@")
        letters, places = parse_scope(scope, where) if scope else (None, [])
        lines[key.strip().lower()].append(
            Line(where, key.strip(), fields[1], letters, places, fields[2], fields[3], fields[4] if len(fields) > 4 else ""))
    for candidates in lines.values():
        candidates.sort(key=lambda l: -l.narrowness())
    return lines


def stock_entries(keys, ours):
    """The entries of the stock keys; the keys without a line; the lines that match nothing."""
    entries, missing, used = [], [], set()
    for low, occ in keys.items():
        by_line = collections.OrderedDict()  # id(line) -> [line, letters, places]
        for letter, places in occ.places.items():
            for place in places or [""]:
                line = next((l for l in ours.get(low, []) if l.holds(letter, place)), None)
                if line is None:
                    missing.append((occ, letter, place))
                    continue
                used.add(id(line))
                slot = by_line.setdefault(id(line), [line, set(), []])
                slot[1].add(letter)
                if place and place not in slot[2]:
                    slot[2].append(place)
        # The entry of the objects first, the game-wide one after: a look-up
        # that knows no kind takes the first.
        slots = sorted(by_line.values(), key=lambda slot: min(ORDER.index(c) for c in slot[1]))
        for line, letters, places in slots:
            entries.append(dict(key=occ.spelling, kind=line.kind, letters=letters, places=places,
                                caption=line.caption, hint=line.hint, building=line.building, engines=[]))
    unused = [l.where + " " + l.key for ls in ours.values() for l in ls if id(l) not in used]
    return entries, missing, unused


def extension_entries(entries, engine, path):
    """Adds the lines of an extension's file: new keys, or known keys in new places."""
    stock = collections.defaultdict(list)
    for e in entries:
        stock[e["key"].lower()].append(e)
    problems = []
    for where, fields in read_lines(path, 5):
        key, kind, scope, caption, hint = fields[:5]
        key = key.partition("@")[0].strip()  # "Name@C" only tells the lines of a key apart
        letters, places = parse_scope(scope, where)
        Line(where, key, kind, letters, places, caption, hint)  # checks the kind
        same = [e for e in stock.get(key.lower(), []) if set(letters) & e["letters"]]
        if places:
            same = [e for e in same if not e["places"] or {p.lower() for p in places} & {p.lower() for p in e["places"]}]
        if same and engine and all(e["engines"] for e in same) and engine not in same[0]["engines"]:
            # Both extensions read it in the same places: one entry naming both.
            same[0]["engines"].append(engine)
            continue
        if same:
            problems.append(f"{where}: {key} is already a key of {''.join(sorted(same[0]['letters']))}")
            continue
        entry = dict(key=key, kind=kind, letters=set(letters), places=places, caption=caption, hint=hint,
                     building="", engines=[engine] if engine else [])
        entries.append(entry)
        stock[key.lower()].append(entry)
    return problems


def line_of(entry):
    fields = [entry["key"], entry["kind"], "".join(c for c in ORDER if c in entry["letters"]), entry["caption"],
              entry["hint"], entry["building"], ",".join(entry["engines"]), ",".join(entry["places"])]
    return "\t".join(fields).rstrip("\t")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", default=os.path.join(HERE, "..", "data"))
    parser.add_argument("--templates", default=os.path.join(HERE, "..", "data"))
    parser.add_argument("--missing", action="store_true", help="list the stock keys without a line, and stop")
    args = parser.parse_args()

    keys = stock_keys([os.path.join(args.templates, n) for n in ("sys1.dat", "sys2.dat")])
    entries, missing, unused = stock_entries(keys, read_translations(os.path.join(HERE, "keys.txt")))
    if args.missing:
        for occ, letter, place in missing:
            print(occ.spelling, letter + (f"[{place}]" if place else ""),
                  ",".join(v for v, _ in occ.values.most_common(4)), sep="\t")
        return
    problems = []
    if missing:
        problems.append("keys.txt lacks: " + ", ".join(
            sorted({occ.spelling + "@" + letter + (f"[{place}]" if place else "") for occ, letter, place in missing})))
    if unused:
        problems.append("keys.txt has lines no stock key takes: " + ", ".join(unused))
    for engine, name in ENGINES:
        problems += extension_entries(entries, engine, os.path.join(HERE, name))
    if problems:
        sys.exit("\n".join(problems))

    counts = collections.Counter(e["engines"][0] if e["engines"] else "game" for e in entries)
    out = [
        "# Zerabel key dictionary: key, kind, objects, caption, hint, caption in the building editors,",
        "# engines, places. Objects: B building, I infantry, V vehicle, A aircraft, W weapon, P projectile,",
        "# H warhead, S superweapon, N animation, Y particle system, R particle, X voxel animation,",
        "# C country, D side, G game-wide section, O other. Engines: the extensions that read the key",
        "# (none: the game itself). Places: the sections of a game-wide key, the lists of other objects.",
        "# Made by tools/make_keys.py from the stock rules files, tools/keys.txt and the extensions' files;",
        "# %d entries: %d of the game, %d of Ares, %d of Phobos."
        % (len(entries), counts["game"], counts["Ares"], counts["Phobos"]),
    ]
    out += [line_of(e) for e in entries]
    with open(os.path.join(args.out, "allkeys.dat"), "wb") as f:
        f.write(("\r\n".join(out) + "\r\n").encode("gbk"))
    print("allkeys.dat: %d entries (%d of the game, %d of Ares, %d of Phobos)"
          % (len(entries), counts["game"], counts["Ares"], counts["Phobos"]))


if __name__ == "__main__":
    main()
