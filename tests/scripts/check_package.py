#!/usr/bin/env python3
"""Builds the release package into a temporary folder and checks what is in it.

    check_package.py PACKAGE_SH PLUGIN VERSION DATA_DIR

The archive must hold exactly the files of the receiver's disk layout plus INSTALL, LICENSE
and the example DST.ini, each equal to its source, with the fonts' licence beside the fonts;
INSTALL must name every destination folder and the licences, and a second run with the same
inputs must give the same archive. Without any one of the licence files the packing must
fail, name that file, and write no archive.
"""
import os
import shutil
import subprocess
import sys
import tarfile
import tempfile

FONTS = ["Calibri_10", "Calibri_12", "Calibri_14", "Calibri_16", "Calibri_18", "Calibri_20",
         "Calibri_20B"]


def refusals_without_licence(package_sh, plugin, version, data, licences, tmp):
    """Packs from a copy of the source tree that lacks one licence file, for each in turn."""
    problems = []
    top = os.path.dirname(os.path.dirname(os.path.abspath(package_sh)))
    for left_out in sorted(licences):
        name = os.path.basename(left_out)
        tree = os.path.join(tmp, "without-" + name)
        os.makedirs(os.path.join(tree, "tools"))
        os.makedirs(os.path.join(tree, "release"))
        shutil.copy(package_sh, os.path.join(tree, "tools"))
        os.symlink(os.path.join(top, "release", "INSTALL.in"),
                   os.path.join(tree, "release", "INSTALL.in"))
        shutil.copytree(data, os.path.join(tree, "data"), copy_function=os.symlink)
        os.symlink(os.path.join(top, "LICENSE"), os.path.join(tree, "LICENSE"))
        os.remove(os.path.join(tree, "data", "fonts", name) if left_out != "LICENSE"
                  else os.path.join(tree, "LICENSE"))
        out = os.path.join(tree, "out")
        run = subprocess.run([os.path.join(tree, "tools", os.path.basename(package_sh)), plugin,
                              version, out], capture_output=True, text=True)
        if run.returncode == 0:
            problems.append("packing without %s succeeded" % name)
        elif name not in run.stderr:
            problems.append("packing without %s failed without naming it: %r" %
                            (name, run.stderr))
        if os.path.exists(out) and os.listdir(out):
            problems.append("packing without %s left %s" % (name, os.listdir(out)))
    return problems


def main():
    package_sh, plugin, version, data = sys.argv[1:5]
    top = "chronavel-%s/" % version
    sources = {
        "ProgramFiles/Chronavel.tap": plugin,
        "ProgramFiles/Settings/Chronavel.lng": os.path.join(data, "Chronavel.lng"),
        "example/DST.ini": os.path.join(data, "DST.ini"),
    }
    for f in FONTS:
        sources["ProgramFiles/Settings/Fonts/%s.ufnt" % f] = os.path.join(data, "fonts", f + ".ufnt")
    licences = {
        "LICENSE": os.path.join(os.path.dirname(data), "LICENSE"),
        "ProgramFiles/Settings/Fonts/OFL.txt": os.path.join(data, "fonts", "OFL.txt"),
        "ProgramFiles/Settings/Fonts/FONTLOG.txt": os.path.join(data, "fonts", "FONTLOG.txt"),
    }
    sources.update(licences)
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        problems += refusals_without_licence(package_sh, plugin, version, data, licences, tmp)
        archives = []
        for run in ("a", "b"):
            out = os.path.join(tmp, run)
            subprocess.run([package_sh, plugin, version, out], check=True)
            archives.append(os.path.join(out, "chronavel-%s-mipsel.tar.gz" % version))
        with open(archives[0], "rb") as a, open(archives[1], "rb") as b:
            if a.read() != b.read():
                problems.append("two runs with the same inputs give different archives")
        with tarfile.open(archives[0]) as tar:
            files = {m.name[len(top):]: m for m in tar.getmembers()
                     if m.isfile() and m.name.startswith(top)}
            outside = [m.name for m in tar.getmembers() if not m.name.startswith(top.rstrip("/"))]
            if outside:
                problems.append("members outside %s: %s" % (top, outside))
            want = set(sources) | {"INSTALL"}
            if set(files) != want:
                problems.append("files %s missing, %s unexpected" %
                                (sorted(want - set(files)), sorted(set(files) - want)))
            for name, src in sources.items():
                if name in files:
                    with open(src, "rb") as f:
                        if tar.extractfile(files[name]).read() != f.read():
                            problems.append("%s differs from %s" % (name, src))
            if "INSTALL" in files:
                text = tar.extractfile(files["INSTALL"]).read().decode("utf-8")
                for needed in ("/ProgramFiles\n", "/ProgramFiles/Settings\n",
                               "/ProgramFiles/Settings/Fonts\n", version, "LICENSE",
                               "OFL.txt", "FONTLOG.txt", "SIL Open Font License"):
                    if needed not in text and needed not in " ".join(text.split()):
                        problems.append("INSTALL does not mention %r" % needed.strip())
                if "@" in text:
                    problems.append("INSTALL keeps a placeholder")
    for p in problems:
        print("package check:", p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
