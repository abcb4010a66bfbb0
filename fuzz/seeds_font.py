#!/usr/bin/env python3
"""Writes the seed inputs of fuzz_font into the folder given as argument."""
import os
import struct
import sys


def font(glyphs):
    """A UFNT file; glyphs is a list of (code point, width, height, coverage bytes)."""
    head = b"UFNT" + struct.pack("<I", len(glyphs))
    offset = 8 + 12 * len(glyphs)
    table, bitmaps = b"", b""
    for cp, w, h, cov in glyphs:
        table += struct.pack("<IIHH", cp, offset, w, h)
        bitmaps += cov
        offset += len(cov)
    return head + table + bitmaps


def glyph(cp, w, h):
    cov = bytes((17 * (i + cp)) % 256 for i in range(w * h))
    return (cp, w, h, cov)


def seed(text, x, right, y, fit, align, width, height, flags, fontbytes, control=b""):
    t = text.encode("utf-8") if isinstance(text, str) else text
    block = struct.pack("<HHHBBBBBB", len(t), x, right, y, fit, align, width, height, flags)
    return control + block + t + fontbytes


basic = [glyph(c, 3 + c % 4, 5 + c % 3, ) for c in range(0x20, 0x7F)]
extra = [glyph(0xE9, 4, 7), glyph(0x301, 3, 2), glyph(0x20AC, 6, 7), glyph(0xE31, 2, 3),
         (0x41, 9, 9, b"\xff" * 81)]
full = font(basic + extra)
out = sys.argv[1]
seeds = {
    "hello": seed("Hello, world", 2, 200, 1, 0, 0, 40, 20, 0, full),
    "ellipsis": seed("A rather long line that will not fit at all", 5, 60, 0, 1, 2, 30, 12, 0, full),
    "centre": seed("e\u0301te\u0301 \u20ac", 0, 500, 3, 0, 1, 90, 15, 0, full),
    "latin1": seed(b"caf\xe9 \xa4 \x85x\ny", 1, 100, 2, 0, 0, 20, 10, 0, full),
    "mark_first": seed("\u0301\u0e31ab", 0, 80, 0, 1, 0, 12, 9, 0, full),
    "missing": seed("x", 0, 10, 0, 0, 0, 4, 4, 1, full),
    "badmagic": seed("x", 0, 10, 0, 0, 0, 4, 4, 0, b"UFNX" + full[4:]),
    "short": seed("AB", 0, 10, 0, 0, 0, 4, 4, 0, full[:100]),
    "allocfail": seed("Hello", 0, 100, 0, 0, 0, 20, 10, 0, full, b"!a3\n"),
    "readfail": seed("Hello", 0, 100, 0, 0, 0, 20, 10, 0, full, b"!o2.2\n"),
}
for name, data in seeds.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
