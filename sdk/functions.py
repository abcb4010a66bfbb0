#!/usr/bin/env python3
"""Writes SDK.md from SDK.md.in: the line "@FUNCTIONS@" becomes the layer's public functions
by subsystem, one line each, taken from the doc comments of wyvex.h; "@VERSION@" becomes the
version.

    functions.py SDK.md.in wyvex.h SDK.md
"""
import re
import sys


def functions(header):
    text = open(header, encoding="utf-8").read()
    version = re.search(r'#define WYVEX_VERSION "([0-9.]+)"', text).group(1)
    out, doc = [], None
    for block in re.finditer(
            r"/\* ---- (?P<section>[^-]+?) -+ \*/"
            r"|/\*\*(?P<doc>.*?)\*/"
            r"|^(?P<decl>[A-Za-z_][^;{}#]*?\b(?P<name>[A-Za-z_]\w*)\s*\([^;{}]*\)\s*(?:__attribute__\(\(.*?\)\))?\s*;)",
            text, re.S | re.M):
        if block.group("section"):
            s = block.group("section").strip()
            out.append("\n**%s**\n" % (s[0].upper() + s[1:]))
            doc = None
        elif block.group("doc") is not None:
            doc = " ".join(l.strip().lstrip("*").strip() for l in block.group("doc").splitlines())
            doc = doc.replace("@file wyvex.h", "").strip()
        elif block.group("decl") and not re.match(r"(typedef|static_assert|extern)\b", block.group("decl")):
            # The reference's test names each function without its line.
            if not doc:
                print("%s: %s has no /** ... */ line" % (header, block.group("name")),
                      file=sys.stderr)
            out.append("- `%s`: %s" % (block.group("name"), doc or "(undocumented)"))
            doc = None
    return version, "\n".join(out).strip() + "\n"


def main():
    template, header, target = sys.argv[1:4]
    version, listing = functions(header)
    text = open(template, encoding="utf-8").read()
    text = text.replace("@FUNCTIONS@\n", listing).replace("@VERSION@", version)
    with open(target, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
