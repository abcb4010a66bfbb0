#!/usr/bin/env python3
"""The data a page fetches: the demo disk's folder and the plug-in's own files.

  pack_data.py OUT_DIR DEMO_DATA_DIR [PLUGIN_FILE...]

Copies DEMO_DATA_DIR (DST.ini, the language file, FirmwareTMS.dat, fonts)
into OUT_DIR/data, the plug-in's files into OUT_DIR/data/settings (they go
to /ProgramFiles/Settings of a fresh disk), and lists every file in
OUT_DIR/data/files.txt, which the page reads first.
"""
import os
import shutil
import sys


def main():
    out, demo, extra = sys.argv[1], sys.argv[2], sys.argv[3:]
    data = os.path.join(out, "data")
    shutil.rmtree(data, ignore_errors=True)
    shutil.copytree(demo, data)
    if extra:
        os.makedirs(os.path.join(data, "settings"), exist_ok=True)
        for f in extra:
            shutil.copy(f, os.path.join(data, "settings", os.path.basename(f)))
    names = []
    for root, _, files in os.walk(data):
        for f in files:
            names.append(os.path.relpath(os.path.join(root, f), data))
    with open(os.path.join(data, "files.txt"), "w") as f:
        f.write("".join(n + "\n" for n in sorted(names)))


if __name__ == "__main__":
    main()
