#!/usr/bin/env python3
"""The fonts' licence files say what the fonts they are made from say.

    check_font_licence.py FONTS_DIR DEBIAN_COPYRIGHT FONT.ttf...

- FONTS_DIR/OFL.txt holds the copyright notice of each source font's name table and,
  word for word, the licence text that Debian ships with that font;
- no UFNT file in FONTS_DIR uses a Reserved Font Name of the source fonts in its name or
  its bytes, and FONTLOG.txt names each reserved name as such.

Exits 77 (skipped) when the Debian copyright file is not on the machine.
"""
import os
import re
import struct
import sys


def name_table(path):
    """The Windows English (US) records of a TrueType name table: {name id: text}."""
    with open(path, "rb") as f:
        data = f.read()
    names = {}
    for i in range(struct.unpack(">H", data[4:6])[0]):
        tag, _, offset, _ = struct.unpack(">4sIII", data[12 + 16 * i:28 + 16 * i])
        if tag != b"name":
            continue
        _, count, strings = struct.unpack(">HHH", data[offset:offset + 6])
        for j in range(count):
            rec = data[offset + 6 + 12 * j:offset + 18 + 12 * j]
            platform, _, language, name_id, length, at = struct.unpack(">6H", rec)
            if platform == 3 and language == 0x409:
                start = offset + strings + at
                names[name_id] = data[start:start + length].decode("utf-16-be")
    return names


def words(text):
    # Debian's copy has a question mark where the dashes of the original stood, and one
    # comma without its blank.
    text = re.sub(r"(?<= )\?(?=\s)", "--", text)
    return re.sub(r",(?=\w)", ", ", text).split()


def debian_licence(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    m = re.search(r"^License: OFL-1\.1\n((?: .*\n)+)", text, re.M)
    if not m:
        return None
    return "\n".join("" if l == " ." else l[1:] for l in m.group(1).splitlines())


def main():
    fonts_dir, copyright_file = sys.argv[1:3]
    ttfs = sys.argv[3:]
    if not os.path.exists(copyright_file):
        print("skipped: %s is not on this machine" % copyright_file)
        return 77
    problems = []
    with open(os.path.join(fonts_dir, "OFL.txt"), encoding="utf-8") as f:
        ofl = f.read()
    with open(os.path.join(fonts_dir, "FONTLOG.txt"), encoding="utf-8") as f:
        fontlog = " ".join(f.read().split())
    licence = debian_licence(copyright_file)
    if licence is None:
        problems.append("%s has no OFL-1.1 licence paragraph" % copyright_file)
    elif words(ofl) != words(licence):
        ours, theirs = words(ofl), words(licence)
        at = next((i for i, (a, b) in enumerate(zip(ours, theirs)) if a != b),
                  min(len(ours), len(theirs)))
        problems.append("OFL.txt differs from the licence Debian ships at word %d: %r / %r" %
                        (at, " ".join(ours[at:at + 6]), " ".join(theirs[at:at + 6])))
    notice = " ".join(ofl.split("\n\n")[0].split())
    reserved = set()
    ufnts = sorted(n for n in os.listdir(fonts_dir) if n.endswith(".ufnt"))
    for ttf in ttfs:
        names = name_table(ttf)
        copyright = " ".join(names.get(0, "").split())
        if not copyright.startswith(notice):
            problems.append("OFL.txt's notice %r is not the copyright of %s: %r" %
                            (notice, os.path.basename(ttf), copyright))
        if "SIL Open Font License, Version 1.1" not in copyright + names.get(13, ""):
            problems.append("%s does not say it is under the OFL 1.1" % ttf)
        reserved.update(re.findall(r'Reserved Font Names? "([^"]+)"', copyright))
    for name in sorted(reserved):
        if not re.search(r'"%s" is a Reserved Font Name' % re.escape(name), fontlog):
            problems.append("FONTLOG.txt does not name %r as a Reserved Font Name" % name)
        for u in ufnts:
            with open(os.path.join(fonts_dir, u), "rb") as f:
                inside = name.lower().encode() in f.read().lower()
            if name.lower() in u.lower() or inside:
                problems.append("%s uses the Reserved Font Name %r" % (u, name))
    if not ufnts:
        problems.append("no UFNT file in %s" % fonts_dir)
    for p in problems:
        print("font licence check:", p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
