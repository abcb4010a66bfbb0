#!/usr/bin/env python3
"""Counts the plug-in's own MIPS32 instructions, phase by phase.

Usage: mips_count.py NATIVE_BUILD MIPSEL_BUILD [--language N] [--top N] [--plugin FILE]

The mipsel bench driver (bench/driver.cpp, built in MIPSEL_BUILD) loads the
release plug-in in the mipsel simulator under qemu-mipsel, with the counting
TCG plug-in of NATIVE_BUILD (bench/qemu/count.c). Only the blocks whose
address lies in the plug-in's executable mapping count: the simulated host
and the C library are left out. Each run stops right after one phase; the
cost of a phase is the difference of two runs:

  TAP_Main      the run to TAP_Main less the run to the loaded plug-in
  first event   the run to the first event less the run to TAP_Main
  Right key     the run to the Right key on the start Month line less the
                run to the cursor on that line

Every run has the same heap layout: the runs differ only in the phase they
stop after, given as one digit, and name their files with it, so that every
argument and path has the same length in each (a longer path would move the
driver's heap blocks, and with them the cost of code that reads memory a
word at a time). The driver prints where a block it takes after reading its
arguments lies; the runs are refused unless it is the same in all.

Prints one line per phase, the functions that cost most in it (from the
plug-in's symbol table), and the plug-in's peak heap with the menu shown as
the 32-bit simulator accounts it. As a module, measure() gives the figures.
"""
import bisect
import os
import re
import subprocess
import sys
import tempfile

PHASES = ("load", "main", "first", "cursor", "key")


def symbols(tap):
    out = subprocess.run(["mipsel-linux-gnu-nm", "--defined-only", "-n", tap],
                         stdout=subprocess.PIPE, universal_newlines=True, check=True).stdout
    syms = []
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] in "tTwW":
            syms.append((int(parts[0], 16), parts[2]))
    syms.sort()
    return syms


def run_counted(native, mipsel, tap, counts_path, args):
    """The mipsel bench driver on tap with args, under qemu-mipsel with the
    counting plug-in writing into counts_path; what it printed."""
    qemu_plugin = os.path.join(native, "bench", "libqemu_count.so")
    sonames = os.path.join(mipsel, "release", "sonames")
    cmd = ["qemu-mipsel", "-L", "/usr/mipsel-linux-gnu", "-E", "LD_LIBRARY_PATH=" + sonames,
           "-plugin", qemu_plugin + ",out=" + counts_path,
           os.path.join(mipsel, "bench", "bench_driver"), "--plugin", tap] + args
    result = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            universal_newlines=True)
    if result.returncode != 0:
        raise RuntimeError("%s failed:\n%s" % (" ".join(cmd), result.stdout))
    return result.stdout


def run_phase(native, mipsel, tap, language, phase, tmp):
    number = str(PHASES.index(phase))
    counts_path = os.path.join(tmp, "count-%s.txt" % number)
    maps_path = os.path.join(tmp, "maps-%s.txt" % number)
    output = run_counted(native, mipsel, tap, counts_path,
                         ["--language", "%02d" % language, "--stop", number, "--maps", maps_path])
    ranges, base = [], None
    with open(maps_path) as f:
        for line in f:
            start, end, offset = (int(x, 16) for x in line.split())
            ranges.append((start, end))
            if offset == 0:
                base = start
    blocks = {}
    with open(counts_path) as f:
        for line in f:
            addr, n = line.split()
            addr, n = int(addr, 16), int(n)
            if any(s <= addr < e for s, e in ranges):
                blocks[addr - base] = blocks.get(addr - base, 0) + n
    heap, layout = None, None
    m = re.search(r"heap (\d+) bytes live, (\d+) bytes peak; layout (\S+)", output)
    if m:
        heap, layout = (int(m.group(1)), int(m.group(2))), m.group(3)
    return blocks, heap, layout


def run_lookups(native, mipsel, tap, who, times, tmp):
    """Every guest instruction of a driver run that looks the language
    file's last key up times times (bench/driver.cpp --lookup), and the heap
    layout it had."""
    name = "%s-%02d" % (who, times)
    counts_path = os.path.join(tmp, "count-%s.txt" % name)
    output = run_counted(native, mipsel, tap, counts_path,
                         ["--language", "%02d" % 19, "--lookup", who, "%02d" % times])
    total = 0
    with open(counts_path) as f:
        for line in f:
            total += int(line.split()[1])
    m = re.search(r"layout (\S+)", output)
    return total, m.group(1) if m else None


LOOKUPS = 32


def measure_lookup(native, mipsel, tap=None):
    """MIPS32 instructions of one lookup of the language file's last key:
    the plug-in's INIGetString and the C library's strcasestr (with a copy
    of the value), each the difference of a run with LOOKUPS lookups and one
    with none, every instruction of the process counted (strcasestr is the C
    library's), divided by LOOKUPS. {"ours": n, "libc": n}."""
    tap = tap or os.path.join(mipsel, "release", "Chronavel.tap")
    out, layouts = {}, set()
    with tempfile.TemporaryDirectory(prefix="chronavel-mips-") as tmp:
        for who in ("ours", "libc"):
            none, layout0 = run_lookups(native, mipsel, tap, who, 0, tmp)
            many, layout1 = run_lookups(native, mipsel, tap, who, LOOKUPS, tmp)
            layouts |= {layout0, layout1}
            out[who] = (many - none) / float(LOOKUPS)
    if len(layouts) != 1:
        raise RuntimeError("the lookup runs had different heap layouts: %s" % layouts)
    return out


def by_function(blocks, syms):
    starts = [a for a, _ in syms]
    fns = {}
    for addr, n in blocks.items():
        i = bisect.bisect_right(starts, addr) - 1
        name = syms[i][1] if i >= 0 else "?"
        fns[name] = fns.get(name, 0) + n
    return fns


def diff(a, b):
    out = dict(a)
    for k, v in b.items():
        out[k] = out.get(k, 0) - v
    return {k: v for k, v in out.items() if v}


def measure(native, mipsel, language, tap=None):
    """{phase: (instructions, {function: instructions})}, peak heap shown.
    tap: the release plug-in to load, by default MIPSEL_BUILD's."""
    tap = tap or os.path.join(mipsel, "release", "Chronavel.tap")
    syms = symbols(tap)
    runs, heaps, layouts = {}, {}, {}
    with tempfile.TemporaryDirectory(prefix="chronavel-mips-") as tmp:
        for phase in PHASES:
            runs[phase], heaps[phase], layouts[phase] = run_phase(native, mipsel, tap, language,
                                                                  phase, tmp)
    if len(set(layouts.values())) != 1:
        raise RuntimeError("the runs had different heap layouts: %s" % layouts)
    fns = {p: by_function(b, syms) for p, b in runs.items()}
    result = {}
    for name, later, earlier in (("TAP_Main", "main", "load"), ("first event", "first", "main"),
                                 ("Right key", "key", "cursor")):
        d = diff(fns[later], fns[earlier])
        result[name] = (sum(d.values()), d)
    return result, heaps["first"]


def report(result, heap, top):
    print("(each phase the difference of two runs with the same heap layout, checked)")
    for phase, (total, fns) in result.items():
        print("%-12s %12s MIPS32 instructions of the plug-in" % (phase, format(total, ",")))
        for name, n in sorted(fns.items(), key=lambda kv: -kv[1])[:top]:
            print("    %10s  %5.1f %%  %s" % (format(n, ","), 100.0 * n / max(total, 1), name))
    if heap:
        print("plug-in heap with the menu shown (32-bit): %s bytes live, %s bytes peak"
              % (format(heap[0], ","), format(heap[1], ",")))


def main():
    args = sys.argv[1:]
    if len(args) < 2:
        sys.exit(__doc__)
    language, top = 19, 8
    if "--language" in args:
        language = int(args[args.index("--language") + 1])
    if "--top" in args:
        top = int(args[args.index("--top") + 1])
    tap = os.path.abspath(args[args.index("--plugin") + 1]) if "--plugin" in args else None
    result, heap = measure(os.path.abspath(args[0]), os.path.abspath(args[1]), language, tap)
    report(result, heap, top)
    return 0


if __name__ == "__main__":
    sys.exit(main())
