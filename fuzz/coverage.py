#!/usr/bin/env python3
"""Source coverage of the committed fuzz corpus.

    fuzz/coverage.py BUILD [CORPUS]

BUILD is a fuzz build configured with -DCHRONAVEL_FUZZ_COVERAGE=ON (make
fuzz-coverage makes one). Every target replays its corpus (CORPUS/TARGET,
by default fuzz/corpus/TARGET) once; the profiles are merged and llvm-cov reports line, branch and function
coverage per folder of the layer and the plug-in, then the functions no input
reaches, by folder. The table is also written to BUILD/coverage.md.
"""
import glob
import json
import os
import shutil
import subprocess
import sys

FOLDERS = ["app", "settings", "textenc", "fontmanager", "osdmenu", "timekeeping", "diag"]
LLVM = "-14"  # Debian 12's clang 14 tools


def tool(name):
    for candidate in (name + LLVM, name):
        if shutil.which(candidate):
            return candidate
    sys.exit(f"coverage: {name}{LLVM} not found (Debian package llvm-14)")


def replay(build, corpora, profiles):
    """Runs every target over its corpus; returns the binaries that ran."""
    binaries = []
    tmp = os.path.join(build, "coverage-tmp")
    os.makedirs(tmp, exist_ok=True)
    for exe in sorted(glob.glob(os.path.join(build, "fuzz", "fuzz_*"))):
        name = os.path.basename(exe)
        if name.endswith("_pixels") or not os.access(exe, os.X_OK):
            continue
        corpus = sorted(f for f in glob.glob(os.path.join(corpora, name, "*")) if os.path.isfile(f))
        if not corpus:
            print(f"coverage: {name} has no corpus", file=sys.stderr)
            continue
        env = dict(os.environ, CHRONAVEL_FUZZ_TMP=tmp,
                   LLVM_PROFILE_FILE=os.path.join(profiles, name + "-%p.profraw"))
        # Files in groups: one process per group, each input run once.
        for i in range(0, len(corpus), 500):
            done = subprocess.run([exe, "-runs=1"] + corpus[i:i + 500], env=env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            if done.returncode != 0:
                sys.exit(f"coverage: {name} failed on its corpus:\n"
                         + done.stderr.decode(errors="replace")[-3000:])
        binaries.append(exe)
        print(f"coverage: {name}: {len(corpus)} inputs", file=sys.stderr)
    return binaries


def folder_of(path, src):
    rel = os.path.relpath(path, src)
    top = rel.split(os.sep)[0]
    return top if top in FOLDERS and not rel.startswith("osdmenu/artwork") else None


def pct(covered, count):
    return f"{100.0 * covered / count:.1f} %" if count else "-"


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    src = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    corpora = sys.argv[2] if len(sys.argv) == 3 else os.path.join(src, "fuzz", "corpus")
    profiles = os.path.join(build, "profiles")
    shutil.rmtree(profiles, ignore_errors=True)
    os.makedirs(profiles)
    binaries = replay(build, corpora, profiles)
    if not binaries:
        sys.exit("coverage: nothing ran")
    data = os.path.join(build, "corpus.profdata")
    subprocess.run([tool("llvm-profdata"), "merge", "-sparse", "-o", data]
                   + glob.glob(os.path.join(profiles, "*.profraw")), check=True)
    objects = [binaries[0]] + [a for b in binaries[1:] for a in ("-object", b)]
    sources = [os.path.join(src, f) for f in FOLDERS]
    export = subprocess.run([tool("llvm-cov"), "export", "-instr-profile", data] + objects
                            + sources, check=True, capture_output=True).stdout
    report = json.loads(export)["data"][0]

    totals = {f: {"lines": [0, 0], "branches": [0, 0], "functions": [0, 0]} for f in FOLDERS}
    for entry in report["files"]:
        folder = folder_of(entry["filename"], src)
        if not folder:
            continue
        for kind in ("lines", "branches", "functions"):
            totals[folder][kind][0] += entry["summary"][kind]["covered"]
            totals[folder][kind][1] += entry["summary"][kind]["count"]
    # A function counts as reached when any of its copies ran (each target
    # links its own).
    reached, seen = set(), {}
    for fn in report["functions"]:
        files = [f for f in fn["filenames"] if folder_of(f, src)]
        if not files:
            continue
        name = fn["name"].split(":")[-1]
        key = (files[0], name)
        seen[key] = folder_of(files[0], src)
        if fn["count"] > 0:
            reached.add(key)

    lines = ["| folder | lines | branches | functions |", "|---|---:|---:|---:|"]
    sums = {"lines": [0, 0], "branches": [0, 0], "functions": [0, 0]}
    for folder in FOLDERS:
        t = totals[folder]
        cells = []
        for kind in ("lines", "branches", "functions"):
            c, n = t[kind]
            sums[kind][0] += c
            sums[kind][1] += n
            cells.append(f"{pct(c, n)} ({c}/{n})")
        lines.append(f"| `{folder}/` | " + " | ".join(cells) + " |")
    lines.append("| all | " + " | ".join(
        f"{pct(c, n)} ({c}/{n})" for c, n in (sums[k] for k in ("lines", "branches",
                                                               "functions"))) + " |")
    table = "\n".join(lines)
    print(table)
    missed = sorted(k for k in seen if k not in reached)
    print("\nfunctions no input reaches:" if missed else "\nevery function is reached")
    if missed:
        names = subprocess.run([tool("llvm-cxxfilt")], input="\n".join(n for _, n in missed),
                               capture_output=True, text=True, check=True).stdout.split("\n")
        for (file, _), name in zip(missed, names):
            print(f"  {os.path.relpath(file, src)}: {name}")
    with open(os.path.join(build, "coverage.md"), "w") as out:
        out.write(table + "\n")


if __name__ == "__main__":
    main()
