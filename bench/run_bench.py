#!/usr/bin/env python3
"""Runs the benchmarks of a build and checks the performance targets.

Usage: run_bench.py BUILD_DIR [--mipsel MIPSEL_BUILD_DIR] [--cpu N|any] [--strict]
                    [Google Benchmark flags]

1. The Google Benchmark suite (BUILD_DIR/bench/chronavel_bench): every pair,
   ours against its floor or rival, measured in this run, each checked to
   give the same result first; every benchmark 15 times, interleaved at
   random, pinned to one core (the one idle longest in a short look, or
   --cpu N; --cpu any pins nothing). A time ratio is given as its least, median and
   greatest over the 15 runs, and met when the least meets the goal.
2. The plug-in's own MIPS32 instructions (bench/mips_count.py): the release
   plug-in of MIPSEL_BUILD_DIR under qemu-mipsel, TAP_Main with the
   20-language file, the first event and one Right key on the Month line,
   with the functions that cost most; and its peak heap with the menu shown,
   from the 32-bit simulator's memory accounting; and one lookup of the
   language file's last key with the plug-in's INIGetString and with the C
   library's strcasestr, every instruction of the process counted for both.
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
import time

import mips_count

HERE = os.path.dirname(os.path.abspath(__file__))
LANGUAGE_LAST = 19    # Bulgarian, the 20-language file's last block
LANGUAGE_FIRST = 0    # English, its first


def run_suite(build, extra, pairs_path, cpu):
    """Every benchmark RUNS times, the runs of all interleaved at random so
    that a disturbance of the machine falls on ours and the reference alike;
    the pairs: {name: ([ours' times], [the reference's])}, run by run."""
    suite = os.path.join(build, "bench", "chronavel_bench")
    args = [suite, "--pairs_out=" + pairs_path, "--benchmark_repetitions=%d" % RUNS,
            "--benchmark_min_time=0.1", "--benchmark_enable_random_interleaving=true",
            "--benchmark_color=false"] + extra
    pin = None
    where = "any core"
    if cpu is not None:
        pin = lambda: os.sched_setaffinity(0, {cpu})
        where = "pinned to core %d" % cpu
    print("== Google Benchmark, %s: " % where +
          " ".join(os.path.relpath(a) if a == suite else a for a in args), flush=True)
    code = subprocess.call(args, preexec_fn=pin)
    pairs = {}
    if os.path.exists(pairs_path):
        with open(pairs_path) as f:
            for line in f:
                name, ours, ref = line.split()
                pairs[name] = ([float(x) for x in ours.split(",")],
                               [float(x) for x in ref.split(",")])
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


RUNS = 15    # repetitions of each host benchmark: a time ratio is given over them


def line(name, measured, goal, met):
    print("target %s: %s (goal %s) %s" % (name, measured, goal, "met" if met else "missed"))
    return met


class Figures:
    """What one make bench measured, for the goal table: the plug-in's MIPS32
    counts by phase and its peak heap (mips_count), the MIPS32 instructions
    of one lookup of ours and of strcasestr, the OSD pixels of the Right key,
    and the suite's pairs (name: (ours' times, the reference's), one per
    run)."""
    def __init__(self):
        self.mips = None
        self.heap = None
        self.lookup = None
        self.key_pixels = None
        self.pairs = {}

    def speeds(self, key):
        """The reference's time over ours of the n-th runs of both, sorted;
        None when the pair was not measured."""
        if key not in self.pairs:
            return None
        ours, ref = self.pairs[key]
        return sorted(r / o for o, r in zip(ours, ref))


# A goal's check gives (figure, met) or None when it was not measured.
def at_most(get, limit, show):
    def check(f):
        value = get(f)
        return None if value is None else (show(value), value <= limit)
    return check


def mips(phase):
    return lambda f: f.mips[phase][0] if f.mips else None


def start_count(f):
    return f.mips["TAP_Main"][0] + f.mips["first event"][0] if f.mips else None


def instructions(n):
    return "%s instructions" % format(n, ",")


def speed(key, minimum, what):
    """A time ratio of the suite, given as least/median/greatest over its
    runs: met when the least reaches minimum."""
    def check(f):
        s = f.speeds(key)
        if not s:
            return None
        figure = "%.2fx / %.2fx / %.2fx %s (min/median/max of %d runs)" % (
            s[0], s[len(s) // 2], s[-1], what, len(s))
        return figure, s[0] >= minimum
    return check


def all_of(*checks):
    def check(f):
        parts = [c(f) for c in checks]
        if any(p is None for p in parts):
            return None
        return "; ".join(p[0] for p in parts), all(p[1] for p in parts)
    return check


def lookup_ratio(f):
    if not f.lookup:
        return None
    ours, libc = f.lookup["ours"], f.lookup["libc"]
    return "%.2fx (INIGetString %s, strcasestr %s MIPS32 instructions)" % (
        libc / ours, format(int(round(ours)), ","), format(int(round(libc)), ",")), \
        libc >= 3.0 * ours


# The goals, in the order make bench prints them: (name, goal, check). A new
# measurement adds its figure to Figures and one row here.
GOALS = [
    ("Right key on the Month line, MIPS32", "<= 25,000",
     at_most(mips("Right key"), 25000, instructions)),
    ("start to the menu shown, MIPS32 (TAP_Main and the first paint, receiver language last)",
     "<= 400,000", at_most(start_count, 400000, instructions)),
    ("OSD pixels written per Right key", "<= 3,000",
     at_most(lambda f: f.key_pixels, 3000, lambda n: format(n, ","))),
    ("peak heap, 32-bit, menu shown", "<= 76 KiB",
     at_most(lambda f: f.heap[1] if f.heap else None, 76 * 1024,
             lambda n: "%.1f KiB" % (n / 1024.0))),
    ("language load vs inih's one pass", ">= 3.5x in every run",
     speed("lang_load", 3.5, "the speed of inih's one pass")),
    ("INI lookup vs strcasestr, MIPS32 instructions of both", ">= 3.0x", lookup_ratio),
    ("INI lookup vs strcasestr, host time", ">= 2.0x in every run",
     speed("ini_get", 2.0, "the speed of strcasestr")),
    ("StrToUTF8 ISO 8859-9 vs the table loop / iconv", ">= 1.0x / >= 2.5x in every run",
     all_of(speed("utf8_8859_9_table", 1.0, "the table loop"),
            speed("utf8_8859_9", 2.5, "iconv"))),
    ("StrToUTF8 ISO 6937 vs the table loop / iconv", ">= 1.0x / >= 2.5x in every run",
     all_of(speed("utf8_6937_table", 1.0, "the table loop"),
            speed("utf8_6937", 2.5, "iconv"))),
    ("text vs the blend loop", ">= 1.0x in every run",
     speed("text", 1.0, "the speed of the blend loop")),
]


def check_goals(figures):
    results = []
    for name, goal, check in GOALS:
        got = check(figures)
        if got is None:
            print("target %s: not measured (goal %s) missed" % (name, goal))
            results.append(False)
        else:
            results.append(line(name, got[0], goal, got[1]))
    return results


def idle_times():
    """{cpu: idle jiffies} from /proc/stat, or {} where there is none."""
    out = {}
    try:
        with open("/proc/stat") as f:
            for text in f:
                m = re.match(r"cpu(\d+) +(\d+) +(\d+) +(\d+) +(\d+) +(\d+)", text)
                if m:
                    out[int(m.group(1))] = int(m.group(5)) + int(m.group(6))
    except OSError:
        pass
    return out


def pick_cpu():
    """One core for the timed suite: of those this process may use, the one
    idle longest over a fifth of a second (the last when that cannot be
    told). Pinned, the suite's runs move less with the scheduler; other work
    on the machine still shares that core."""
    try:
        allowed = sorted(os.sched_getaffinity(0))
    except (AttributeError, OSError):
        return None
    if not allowed:
        return None
    before = idle_times()
    time.sleep(0.2)
    after = idle_times()
    idle = {c: after[c] - before[c] for c in allowed if c in before and c in after}
    if not idle:
        return allowed[-1]
    return max(allowed, key=lambda c: (idle.get(c, -1), c))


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
    cpu = pick_cpu()
    if "--cpu" in rest:
        i = rest.index("--cpu")
        cpu = None if rest[i + 1] == "any" else int(rest[i + 1])
        rest = rest[:i] + rest[i + 2:]
    strict = "--strict" in rest
    extra = [a for a in rest if a != "--strict"]
    failed = False
    figures = Figures()

    with tempfile.TemporaryDirectory(prefix="chronavel-suite-") as tmp:
        code, figures.pairs = run_suite(build, extra, os.path.join(tmp, "pairs.txt"), cpu)
        failed |= code != 0

    if mipsel:
        print("\n== the plug-in's own MIPS32 instructions (release plug-in, qemu-mipsel), "
              "receiver language %d (the 20-language file's last block)" % LANGUAGE_LAST,
              flush=True)
        try:
            figures.mips, figures.heap = mips_count.measure(build, mipsel, LANGUAGE_LAST)
            mips_count.report(figures.mips, figures.heap, 8)
            first, _ = mips_count.measure(build, mipsel, LANGUAGE_FIRST)
            print("TAP_Main with receiver language %d (the file's first block): %s" %
                  (LANGUAGE_FIRST, format(first["TAP_Main"][0], ",")))
        except (RuntimeError, OSError, subprocess.CalledProcessError) as e:
            print("mips_count: %s" % e)
            figures.mips = figures.heap = None
            failed = True
        print("\n== one lookup of the language file's last key, MIPS32 instructions of the "
              "whole process (qemu-mipsel): the plug-in's INIGetString, the C library's "
              "strcasestr", flush=True)
        try:
            figures.lookup = mips_count.measure_lookup(build, mipsel)
            for who, n in sorted(figures.lookup.items()):
                print("%-5s %12s MIPS32 instructions per lookup" % (who, format(int(round(n)), ",")))
        except (RuntimeError, OSError, subprocess.CalledProcessError) as e:
            print("mips_count: %s" % e)
            failed = True

    print("\n== callgrind (native build), receiver language %d" % LANGUAGE_LAST, flush=True)
    native = run_callgrind(build, os.path.join(build, "bench", "callgrind"), LANGUAGE_LAST, top=6)
    failed |= native is None

    driver = os.path.join(build, "bench", "bench_driver")
    census = subprocess.run([driver, "--census", "--language", str(LANGUAGE_LAST)],
                            stdout=subprocess.PIPE, universal_newlines=True)
    failed |= census.returncode != 0
    # The Right key's census comes first, then the repaint of every part's.
    for text in census.stdout.splitlines():
        if text.startswith("host drawing of"):
            print("\n" + text)
        elif text.startswith("  "):
            print(text)
        m = re.match(r"  pixels written: (\d+)", text)
        if m and figures.key_pixels is None:
            figures.key_pixels = int(m.group(1))

    print()
    results = check_goals(figures)
    repaint = figures.speeds("host_repaint")
    if repaint:
        print("simulated repaint of every part (not a target): %.2fx the plain drawing's time "
              "(median of %d runs)" % (1.0 / repaint[len(repaint) // 2], len(repaint)))

    if failed:
        return 1
    return 1 if strict and not all(results) else 0


if __name__ == "__main__":
    sys.exit(main())
