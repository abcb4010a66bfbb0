#!/usr/bin/env python3
"""Writes SDK.md from SDK.md.in: the line "@FUNCTIONS@" becomes the layer's public functions
by subsystem, one line each, taken from the doc comments of wyvex.h; "@ICONS@" becomes the
table of the key icons (their WYVEX_ICON_ numbers from wyvex.h, what each shows and its size
from the first line of its picture in the artwork folder); "@VERSION@" becomes the version.

    functions.py SDK.md.in wyvex.h ARTWORK_DIR SDK.md
"""
import os
import re
import sys


AREAS = {"timekeeping": "Time", "settings": "Settings files", "osdmenu": "OSD menu",
         "fontmanager": "Fonts", "textenc": "Text encoding", "diag": "Diagnostics"}


def functions(header):
    text = open(header, encoding="utf-8").read()
    version = re.search(r'#define WYVEX_VERSION "([0-9.]+)"', text).group(1)
    sections, doc = [], None
    for block in re.finditer(
            r"/\* ---- (?P<section>[^\n]+?) -+ \*/"
            r"|/\*\*(?P<doc>.*?)\*/"
            r"|^(?P<decl>[A-Za-z_][^;{}#]*?\b(?P<name>[A-Za-z_]\w*)\s*\([^;{}]*\)\s*(?:__attribute__\(\(.*?\)\))?\s*;)",
            text, re.S | re.M):
        if block.group("section"):
            area, _, topic = block.group("section").strip().partition(": ")
            sections.append((area, "\n**%s: %s**\n" % (AREAS.get(area, area), topic), []))
            doc = None
        elif block.group("doc") is not None:
            doc = " ".join(l.strip().lstrip("*").strip() for l in block.group("doc").splitlines())
            doc = doc.replace("@file wyvex.h", "").strip()
        elif block.group("decl") and not re.match(r"(typedef|static_assert|extern)\b", block.group("decl")):
            # The reference's test names each function without its line.
            if not doc:
                print("%s: %s has no /** ... */ line" % (header, block.group("name")),
                      file=sys.stderr)
            sections[-1][2].append("- `%s`: %s" % (block.group("name"), doc or "(undocumented)"))
            doc = None
    # By subsystem, in the order the header first names each; a section of
    # records and pictures only has no functions to list.
    order = []
    for area, _, _ in sections:
        if area not in order:
            order.append(area)
    out = [line for area in order for a, heading, lines in sections
           if a == area and lines for line in [heading] + lines]
    return version, text, "\n".join(out).strip() + "\n"


def icons(header_text, artwork):
    rows = ["| number | constant | key | size |", "|---|---|---|---|"]
    for name, number in re.findall(r"\b(WYVEX_ICON_\w+) = (\d+)", header_text):
        picture = "Button_%s" % name[len("WYVEX_ICON_"):].lower()
        with open(os.path.join(artwork, picture + ".cpp"), encoding="utf-8") as f:
            first = f.readline()
        m = re.match(r"/\* The (.+), (\d+ x \d+)\.", first)
        if not m:
            sys.exit("%s.cpp: no line \"The KEY, W x H.\" at its top" % picture)
        rows.append("| %s | `%s` | %s | %s |" % (number, name, m.group(1), m.group(2)))
    if len(rows) != 2 + 56:
        sys.exit("wyvex.h names %d key icons, not 56" % (len(rows) - 2))
    return "\n".join(rows) + "\n"


def main():
    template, header, artwork, target = sys.argv[1:5]
    version, header_text, listing = functions(header)
    text = open(template, encoding="utf-8").read()
    text = text.replace("@FUNCTIONS@\n", listing).replace("@VERSION@", version)
    text = text.replace("@ICONS@\n", icons(header_text, artwork))
    with open(target, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
