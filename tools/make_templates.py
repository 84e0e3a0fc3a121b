#!/usr/bin/env python3
"""Writes the templates data/sys1.dat (Red Alert 2) and data/sys2.dat (Yuri's Revenge).

Each template is a stock rules file with the authors' comments taken out:
section headers and entries stay, comment lines, blank lines, lines that are
neither a header nor an entry, and the ";" comment after an entry or header
go. The game reads a value only up to its first ";", so cutting there leaves
every value the game sees unchanged; the script checks this by reading source
and result the game's way and comparing them entry by entry. The result is
GBK with CR LF line ends and one blank line before each section.

Usage: make_templates.py [--corpus DIR] [--out DIR]
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import rulesini  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)

TEMPLATES = (
    # source in the corpus, template, character 13 of Name in General
    ("ra2-rules.ini", "sys1.dat", "-"),
    ("yr-rules.ini", "sys2.dat", None),   # None: anything but "-"
)
REQUIRED_SECTIONS = ("General", "MultiplayerDialogSettings", "CrateRules") + rulesini.TYPE_LISTS


def strip_comments(text):
    """The lines of the template made from the text of a rules file."""
    out = []
    in_section = False
    for line in rulesini.split_lines(text):
        s = line.strip()
        name = rulesini.header_name(s)
        if name is not None:
            if out:
                out.append("")
            out.append(f"[{name}]")
            in_section = True
            continue
        if not in_section or not s or s.startswith(";"):
            continue
        kept = s.split(";", 1)[0].rstrip()
        if "=" in kept and kept.split("=", 1)[0].strip():
            out.append(kept)
    return out


def game_view(lines):
    """(section, key, value) of every entry, read the game's way."""
    view, section = [], None
    for line in lines:
        s = line.strip()
        name = rulesini.header_name(s)
        if name is not None:
            section = name.lower()
            continue
        e = rulesini.entry(s)
        if e is not None and section is not None:
            view.append((section, e[0].lower(), e[1]))
    return view


def check(source, lines, dash_expected, template_path):
    """Stops the script when the template lost anything the game reads."""
    src_lines = rulesini.split_lines(rulesini.read_text(source))
    if game_view(src_lines) != game_view(lines):
        sys.exit(f"{template_path}: entries differ from {source}")
    tpl = rulesini.RulesFile(template_path)
    name = tpl.get("General", "Name") or ""
    is_ra2 = len(name) >= 13 and name[12] == "-"
    if is_ra2 != (dash_expected == "-"):
        sys.exit(f"{template_path}: Name={name!r} gives the wrong edition")
    for section in REQUIRED_SECTIONS:
        if not tpl.has_section(section):
            sys.exit(f"{template_path}: section {section} is missing")
    src = rulesini.RulesFile(source)
    for t in rulesini.TYPE_LISTS:
        for obj in src.type_list(t):
            if src.has_section(obj) and not tpl.has_section(obj):
                sys.exit(f"{template_path}: object section {obj} is missing")
    return tpl, name


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--corpus", default=os.path.join(REPO, "..", "shared", "corpus"))
    parser.add_argument("--out", default=os.path.join(REPO, "data"))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)

    for source_name, template_name, dash in TEMPLATES:
        source = os.path.join(args.corpus, source_name)
        lines = strip_comments(rulesini.read_text(source))
        text = "".join(line + "\r\n" for line in lines)
        try:
            data = text.encode("gbk")
        except UnicodeEncodeError as error:
            sys.exit(f"{source}: an entry holds text that GBK cannot hold: {error}")
        path = os.path.join(args.out, template_name)
        with open(path, "wb") as f:
            f.write(data)
        tpl, name = check(source, lines, dash, path)
        print(f"{template_name}: {len(tpl.order)} sections, {len(data)} bytes, Name={name}")
        if tpl.duplicated:
            print(f"  sections that occur more than once (kept as the source has them): "
                  f"{', '.join(sorted(set(tpl.duplicated)))}")


if __name__ == "__main__":
    main()
