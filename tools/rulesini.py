"""Small reader for the games' rules files, shared by the generator scripts.

It reads a rules file the way the game does: section names and keys match
without regard to letter case, a value ends at the first ";" (the rest of
the line is a comment), and blanks around keys and values do not count.
Sections that occur more than once are merged, later keys adding to the
earlier ones, as the game merges them.
"""

import re

TYPE_LISTS = ("BuildingTypes", "VehicleTypes", "InfantryTypes", "AircraftTypes")
WEAPON_KEYS = ("primary", "secondary", "eliteprimary", "elitesecondary", "deathweapon")

_LINE_BREAK = re.compile(r"\r\n|\r|\n")


def split_lines(text):
    """Lines of a text with any of CR LF, LF or CR as line break."""
    lines = _LINE_BREAK.split(text)
    if lines and lines[-1] == "":
        lines.pop()
    return lines


def read_text(path):
    """The file's text. Rules files are 8-bit text; Latin-1 maps every byte."""
    with open(path, "rb") as f:
        return f.read().decode("latin-1")


def header_name(stripped_line):
    """Section name of a header line "[name]" (comment after "]" allowed), or None."""
    if not stripped_line.startswith("[") or "]" not in stripped_line:
        return None
    return stripped_line[1:stripped_line.index("]")].strip()


def entry(stripped_line):
    """(key, value) of an entry line as the game reads it, or None for other lines."""
    if not stripped_line or stripped_line.startswith(";"):
        return None
    text = stripped_line.split(";", 1)[0]
    if "=" not in text:
        return None
    key, value = text.split("=", 1)
    key = key.strip()
    if not key:
        return None
    return key, value.strip()


class RulesFile:
    """Sections of one rules file, in file order, merged by name."""

    def __init__(self, path):
        self.path = path
        self.order = []          # section names, first spelling, file order
        self.entries = {}        # lower-case name -> list of (key, value)
        self.spelling = {}       # lower-case name -> name as first written
        self.duplicated = []     # names of sections met more than once
        current = None
        for line in split_lines(read_text(path)):
            s = line.strip()
            name = header_name(s)
            if name is not None:
                low = name.lower()
                if low in self.entries:
                    self.duplicated.append(name)
                else:
                    self.order.append(name)
                    self.spelling[low] = name
                    self.entries[low] = []
                current = low
                continue
            e = entry(s)
            if e is not None and current is not None:
                self.entries[current].append(e)

    def has_section(self, name):
        return name.lower() in self.entries

    def section_name(self, name):
        """The section's name as the file first spells it."""
        return self.spelling[name.lower()]

    def get(self, section, key):
        """Value of a key (the last one when it occurs twice), or None."""
        found = None
        for k, v in self.entries.get(section.lower(), []):
            if k.lower() == key.lower():
                found = v
        return found

    def keys(self, section):
        return {k.lower() for k, _ in self.entries.get(section.lower(), [])}

    def type_list(self, section):
        """IDs of a type list in the order of the file, each once.

        Keys are numbers; a value shorter than two characters is skipped;
        the ID is the text before ";" with the blanks around it removed.
        """
        ids, seen = [], set()
        for key, value in self.entries.get(section.lower(), []):
            if not key.isdigit() or len(value) < 2:
                continue
            ident = value.split(";", 1)[0].strip()
            if ident and ident.lower() not in seen:
                seen.add(ident.lower())
                ids.append(ident)
        return ids

    def weapons(self):
        """Weapon sections, in file order: the sections that the objects of the
        type lists name as a weapon, and the sections carrying both Damage and
        Warhead. Only names that exist as sections count."""
        named = set()
        for t in TYPE_LISTS:
            for obj in self.type_list(t):
                for key, value in self.entries.get(obj.lower(), []):
                    if key.lower() in WEAPON_KEYS and self.has_section(value):
                        named.add(value.lower())
        out = []
        for name in self.order:
            low = name.lower()
            if low in named or {"damage", "warhead"} <= self.keys(low):
                out.append(name)
        return out
