#!/usr/bin/env python3
"""Runs the benchmarks of a build and checks the performance targets.

Usage: run_bench.py BUILD_DIR [--strict] [Google Benchmark flags]

1. The Google Benchmark suite (BUILD_DIR/bench/chronavel_bench): every pair,
   ours against its floor or rival, measured in this run.
2. Instruction counts with callgrind (bench/callgrind.sh): TAP_Main with the
   20-language file and one Right key on the Month line, and the plug-in's
   peak heap with the menu shown, from the simulator's memory accounting.
   Then the host drawing calls of one repaint and the pixels they cover.
3. One line per target: "target NAME: MEASURED (goal GOAL) met|missed".

Exits 1 when a benchmark fails to run (or, with --strict, when a target is
missed), else 0. Build the benchmarks first: cmake --build BUILD_DIR --target
bench.
"""
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
LANGUAGE_LAST = 19    # Bulgarian, the 20-language file's last block
LANGUAGE_FIRST = 0    # English, its first


def run_suite(build, extra, pairs_path):
    suite = os.path.join(build, "bench", "chronavel_bench")
    args = [suite, "--pairs_out=" + pairs_path, "--benchmark_repetitions=3",
            "--benchmark_report_aggregates_only=true", "--benchmark_color=false"] + extra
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
    """Total Ir, self Ir by object kind, and self Ir by function."""
    names = {"ob": {}, "fn": {}}
    total = 0
    by_kind, by_fn = {}, {}
    ob = fn = ""
    skip_next = False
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
                    if not callee:
                        if kind == "ob":
                            ob = value
                        else:
                            fn = value
                continue
            if line.startswith("calls="):
                skip_next = True
                continue
            if line.startswith("totals:") or line.startswith("summary:"):
                total = int(line.split()[1])
                continue
            if line[0] in "0123456789+-*":
                if skip_next:   # inclusive cost of a call, not this function's
                    skip_next = False
                    continue
                parts = line.split()
                if len(parts) >= 2:
                    cost = int(parts[1])
                    k = object_kind(ob)
                    by_kind[k] = by_kind.get(k, 0) + cost
                    by_fn[(fn, k)] = by_fn.get((fn, k), 0) + cost
    return total, by_kind, by_fn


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
                          for k in ("plug-in", "simulated host", "C/C++ libraries"))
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
    strict = "--strict" in argv
    extra = [a for a in argv[1:] if a != "--strict"]
    failed = False

    with tempfile.TemporaryDirectory(prefix="chronavel-bench-") as tmp:
        code, pairs = run_suite(build, extra, os.path.join(tmp, "pairs.txt"))
        failed |= code != 0

        print("\n== callgrind, receiver language %d (the 20-language file's last block)"
              % LANGUAGE_LAST, flush=True)
        last = run_callgrind(build, os.path.join(build, "bench", "callgrind"), LANGUAGE_LAST,
                             top=6)
        print("\n== callgrind, receiver language %d (the file's first block), for comparison"
              % LANGUAGE_FIRST, flush=True)
        first = run_callgrind(build, os.path.join(tmp, "first"), LANGUAGE_FIRST, top=0)
        failed |= last is None or first is None

    driver = os.path.join(build, "bench", "bench_driver")
    census = subprocess.run([driver, "--census", "--language", str(LANGUAGE_FIRST)],
                            stdout=subprocess.PIPE, universal_newlines=True)
    failed |= census.returncode != 0
    lines = census.stdout.splitlines()
    if "host drawing of one repaint:" in lines:
        print()
        print("\n".join(lines[lines.index("host drawing of one repaint:"):]))

    heap = last[1] if last else {}
    if heap:
        print("\nplug-in heap with the menu shown: %s bytes live, %s bytes peak; "
              "peak after the Right key %s bytes"
              % (format(heap["shown_live"], ","), format(heap["shown_peak"], ","),
                 format(heap["key_peak"], ",")))

    print()
    results = []

    def pair_target(name, key, goal_text, test, show):
        if key not in pairs:
            print("target %s: not measured (goal %s) missed" % (name, goal_text))
            results.append(False)
            return
        ours, ref = pairs[key]
        results.append(line(name, show(ours, ref), goal_text, test(ours, ref)))

    pair_target("repaint", "repaint", "<= 3.00x the frame memset",
                lambda o, r: o / r <= 3.0, lambda o, r: "%.2fx the frame memset" % (o / r))
    pair_target("text", "text", ">= 0.50x the speed of the blend loop",
                lambda o, r: r / o >= 0.5, lambda o, r: "%.2fx the speed of the blend loop" % (r / o))
    for key, label in (("utf8_8859_9", "ISO 8859-9"), ("utf8_6937", "ISO 6937")):
        pair_target("StrToUTF8 " + label, key, ">= 1.50x the speed of iconv",
                    lambda o, r: r / o >= 1.5, lambda o, r: "%.2fx the speed of iconv" % (r / o))
    pair_target("INIGetString", "ini_get", "> 1.00x the speed of inih",
                lambda o, r: r / o > 1.0, lambda o, r: "%.2fx the speed of inih" % (r / o))
    if last:
        counts = last[0]
        key = counts["Right key"]
        results.append(line("key press", "%.2f M instructions" % (key / 1e6),
                            "<= 5 M instructions", key <= 5e6))
        main_ir = counts["TAP_Main"]
        results.append(line("TAP_Main", "%.2f M instructions" % (main_ir / 1e6),
                            "<= 20 M instructions", main_ir <= 20e6))
    else:
        for name in ("key press", "TAP_Main"):
            print("target %s: not measured (goal see above) missed" % name)
            results.append(False)
    if heap:
        peak = heap["shown_peak"]
        results.append(line("peak heap", "%.1f KiB" % (peak / 1024.0), "<= 256 KiB",
                            peak <= 256 * 1024))
    else:
        print("target peak heap: not measured (goal <= 256 KiB) missed")
        results.append(False)

    if failed:
        return 1
    return 1 if strict and not all(results) else 0


if __name__ == "__main__":
    sys.exit(main())
