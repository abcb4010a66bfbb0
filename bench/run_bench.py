#!/usr/bin/env python3
"""Runs the benchmarks of a build and checks the performance targets.

Usage: run_bench.py BUILD_DIR [--mipsel MIPSEL_BUILD_DIR] [--strict]
                    [Google Benchmark flags]

1. The Google Benchmark suite (BUILD_DIR/bench/chronavel_bench): every pair,
   ours against its floor or rival, measured in this run, each checked to
   give the same result first.
2. The plug-in's own MIPS32 instructions (bench/mips_count.py): the release
   plug-in of MIPSEL_BUILD_DIR under qemu-mipsel, TAP_Main with the
   20-language file, the first event and one Right key on the Month line,
   with the functions that cost most; and its peak heap with the menu shown,
   from the 32-bit simulator's memory accounting.
3. Instruction counts of the native build with callgrind (bench/callgrind.sh),
   split into the plug-in's own code with the C library it calls, and the
   simulated host with everything below its calls; then the host drawing
   calls of the Right key and of a repaint of every part, and the pixels
   they cover.
4. One line per target: "target NAME: MEASURED (goal GOAL) met|missed".

Exits 1 when a benchmark fails to run (or, with --strict, when a target is
missed), else 0. Build the benchmarks first: cmake --build BUILD_DIR --target
bench (and the same in MIPSEL_BUILD_DIR).
"""
import os
import re
import subprocess
import sys
import tempfile

import mips_count

HERE = os.path.dirname(os.path.abspath(__file__))
LANGUAGE_LAST = 19    # Bulgarian, the 20-language file's last block
LANGUAGE_FIRST = 0    # English, its first


def run_suite(build, extra, pairs_path):
    suite = os.path.join(build, "bench", "chronavel_bench")
    args = [suite, "--pairs_out=" + pairs_path, "--benchmark_repetitions=5",
            "--benchmark_color=false"] + extra
    print("== Google Benchmark: " + " ".join(os.path.relpath(a) if a == suite else a
                                             for a in args), flush=True)
    code = subprocess.call(args)
    pairs = {}
    if os.path.exists(pairs_path):
        with open(pairs_path) as f:
            for line in f:
                name, ours, ref = line.split()
                pairs[name] = (float(ours), float(ref))
    return code, pairs


def object_kind(path):
    name = os.path.basename(path)
    if name.endswith(".tap"):
        return "plug-in"
    if name.startswith("bench_driver") or name.startswith("libfw_"):
        return "simulated host"
    return "C/C++ libraries"


def parse_dump(path):
    """Total Ir; Ir split into the plug-in (its own code and the C library it
    calls) and the simulated host (its code and everything below a host call,
    inclusive); and self Ir by function."""
    names = {"ob": {}, "fn": {}}
    total = 0
    split = {"plug-in": 0, "simulated host": 0}
    by_fn = {}
    into = out_of = 0
    ob = fn = ""
    callee_ob = None
    pending_call = False
    with open(path, errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            m = re.match(r"(c?)(ob|fn|fl|fi|fe)=(?:\((\d+)\))?\s*(.*)$", line)
            if m:
                callee, kind, ident, name = m.groups()
                if kind in names:
                    if ident and name:
                        names[kind][ident] = name
                    value = names[kind].get(ident, name) if ident else name
                    if callee and kind == "ob":
                        callee_ob = value
                    elif not callee and kind == "ob":
                        ob = value
                    elif not callee:
                        fn = value
                continue
            if line.startswith("calls="):
                pending_call = True
                continue
            if line.startswith("totals:") or line.startswith("summary:"):
                total = int(line.split()[1])
                continue
            if line[0] in "0123456789+-*":
                parts = line.split()
                if len(parts) < 2:
                    continue
                cost = int(parts[1])
                caller = object_kind(ob)
                if pending_call:
                    # The inclusive cost of a call: into the plug-in from
                    # outside it, or out of it into the host.
                    target = object_kind(callee_ob or ob)
                    if caller != "plug-in" and target == "plug-in":
                        into += cost
                    elif caller == "plug-in" and target == "simulated host":
                        out_of += cost
                    pending_call = False
                    callee_ob = None
                    continue
                by_fn[(fn, caller)] = by_fn.get((fn, caller), 0) + cost
    split["plug-in"] = into - out_of
    split["simulated host"] = total - split["plug-in"]
    return total, split, by_fn


def short_fn(name):
    name = name.replace("(anonymous namespace)::", "")
    return re.sub(r"\(.*", "", name)


def run_callgrind(build, out_dir, language, top):
    args = [os.path.join(HERE, "callgrind.sh"), build, out_dir, "--language", str(language)]
    result = subprocess.run(args, stdout=subprocess.PIPE, universal_newlines=True)
    if result.returncode != 0:
        print(result.stdout, end="")
        return None
    heap = {}
    for line in result.stdout.splitlines():
        m = re.match(r"heap with the menu shown: (\d+) bytes live, (\d+) bytes peak", line)
        if m:
            heap["shown_live"], heap["shown_peak"] = int(m.group(1)), int(m.group(2))
        m = re.match(r"heap peak after the Right key: (\d+) bytes", line)
        if m:
            heap["key_peak"] = int(m.group(1))
    counts = {}
    for phase, dump in (("TAP_Main", "callgrind.out.1"), ("Right key", "callgrind.out.2"),
                        ("repaint", "callgrind.out.3")):
        total, kinds, fns = parse_dump(os.path.join(out_dir, dump))
        counts[phase] = total
        split = ", ".join("%s %.2f M" % (k, kinds.get(k, 0) / 1e6)
                          for k in ("plug-in", "simulated host"))
        print("%-10s %12s Ir  (%s)" % (phase, format(total, ","), split))
        if top:
            for (fn, kind), cost in sorted(fns.items(), key=lambda kv: -kv[1])[:top]:
                print("    %10s  %-16s %s" % (format(cost, ","), kind, short_fn(fn)))
    return counts, heap


def line(name, measured, goal, met):
    print("target %s: %s (goal %s) %s" % (name, measured, goal, "met" if met else "missed"))
    return met


def main():
    argv = sys.argv[1:]
    if not argv or argv[0].startswith("-"):
        sys.exit(__doc__)
    build = os.path.abspath(argv[0])
    mipsel = None
    rest = argv[1:]
    if "--mipsel" in rest:
        i = rest.index("--mipsel")
        mipsel = os.path.abspath(rest[i + 1])
        rest = rest[:i] + rest[i + 2:]
    strict = "--strict" in rest
    extra = [a for a in rest if a != "--strict"]
    failed = False

    with tempfile.TemporaryDirectory(prefix="chronavel-bench-") as tmp:
        code, pairs = run_suite(build, extra, os.path.join(tmp, "pairs.txt"))
        failed |= code != 0

    mips = None
    if mipsel:
        print("\n== the plug-in's own MIPS32 instructions (release plug-in, qemu-mipsel), "
              "receiver language %d (the 20-language file's last block)" % LANGUAGE_LAST,
              flush=True)
        try:
            mips, mips_heap = mips_count.measure(build, mipsel, LANGUAGE_LAST)
            mips_count.report(mips, mips_heap, 8)
            first, _ = mips_count.measure(build, mipsel, LANGUAGE_FIRST)
            print("TAP_Main with receiver language %d (the file's first block): %s" %
                  (LANGUAGE_FIRST, format(first["TAP_Main"][0], ",")))
        except (RuntimeError, OSError, subprocess.CalledProcessError) as e:
            print("mips_count: %s" % e)
            mips = None
            failed = True

    print("\n== callgrind (native build), receiver language %d" % LANGUAGE_LAST, flush=True)
    native = run_callgrind(build, os.path.join(build, "bench", "callgrind"), LANGUAGE_LAST, top=6)
    failed |= native is None

    driver = os.path.join(build, "bench", "bench_driver")
    census = subprocess.run([driver, "--census", "--language", str(LANGUAGE_LAST)],
                            stdout=subprocess.PIPE, universal_newlines=True)
    failed |= census.returncode != 0
    # The Right key's census comes first, then the repaint of every part's.
    key_pixels = None
    for text in census.stdout.splitlines():
        if text.startswith("host drawing of"):
            print("\n" + text)
        elif text.startswith("  "):
            print(text)
        m = re.match(r"  pixels written: (\d+)", text)
        if m and key_pixels is None:
            key_pixels = int(m.group(1))

    print()
    results = []

    def missing(name, goal):
        print("target %s: not measured (goal %s) missed" % (name, goal))
        results.append(False)

    def pair_target(name, key, goal_text, test, show):
        if key not in pairs:
            return missing(name, goal_text)
        ours, ref = pairs[key]
        results.append(line(name, show(ours, ref), goal_text, test(ours, ref)))

    def speed(o, r):
        return r / o

    # The targets: the plug-in's own MIPS32 instructions (a count, the same
    # in every run), its heap and pixels, and ratios of one run.
    if mips:
        key = mips["Right key"][0]
        results.append(line("Right key on the Month line, MIPS32", "%.3f M instructions" % (key / 1e6),
                            "<= 0.10 M", key <= 0.10e6))
        start = mips["TAP_Main"][0] + mips["first event"][0]
        results.append(line("start to the menu shown, MIPS32 (TAP_Main and the first paint, "
                            "receiver language last)", "%.3f M instructions" % (start / 1e6),
                            "<= 1.0 M", start <= 1.0e6))
    else:
        missing("Right key on the Month line, MIPS32", "<= 0.10 M")
        missing("start to the menu shown, MIPS32", "<= 1.0 M")
    if mips and mips_heap:
        peak = mips_heap[1]
        results.append(line("peak heap, 32-bit, menu shown", "%.1f KiB" % (peak / 1024.0),
                            "<= 100 KiB", peak <= 100 * 1024))
    else:
        missing("peak heap, 32-bit, menu shown", "<= 100 KiB")
    pair_target("language load", "lang_load", ">= 2.00x the speed of inih's one pass",
                lambda o, r: speed(o, r) >= 2.0,
                lambda o, r: "%.2fx the speed of inih's one pass" % speed(o, r))
    if key_pixels is not None:
        results.append(line("OSD pixels written per Right key", format(key_pixels, ","),
                            "<= 12,000", key_pixels <= 12000))
    else:
        missing("OSD pixels written per Right key", "<= 12,000")
    pair_target("INI lookup (as before)", "ini_get", ">= 2.00x the speed of strcasestr",
                lambda o, r: speed(o, r) >= 2.0,
                lambda o, r: "%.2fx the speed of strcasestr" % speed(o, r))
    for key, label in (("utf8_8859_9", "ISO 8859-9"), ("utf8_6937", "ISO 6937")):
        goal = ">= 0.95x the table loop and >= 2.00x iconv"
        name = "StrToUTF8 %s (as before)" % label
        if key not in pairs or key + "_table" not in pairs:
            missing(name, goal)
            continue
        vs_iconv = speed(*pairs[key])
        vs_table = speed(*pairs[key + "_table"])
        results.append(line(name, "%.2fx the table loop, %.2fx iconv" % (vs_table, vs_iconv),
                            goal, vs_table >= 0.95 and vs_iconv >= 2.0))
    pair_target("text (as before)", "text", ">= 1.00x the speed of the blend loop",
                lambda o, r: speed(o, r) >= 1.0,
                lambda o, r: "%.2fx the speed of the blend loop" % speed(o, r))
    if "host_repaint" in pairs:
        ours, ref = pairs["host_repaint"]
        print("simulated repaint of every part (not a target): %.2fx the plain drawing's time"
              % (ours / ref))

    if failed:
        return 1
    return 1 if strict and not all(results) else 0


if __name__ == "__main__":
    sys.exit(main())
