#!/usr/bin/env python3
"""The closing lines of `make test`: one per tree and one for all, with why tests were skipped.

    test_summary.py NAME=JUNIT.xml [NAME=JUNIT.xml ...]

Each JUNIT.xml is what `ctest --output-junit` wrote for the tree NAME. A skipped test's reason
is the line GoogleTest prints after "Skipped", or the text after "SKIP:" of a script test; the
reasons are counted and listed once, the most frequent first. A tree whose file is missing did not run
(its build or an earlier tree failed) and says so. Exits 1 when a test failed or a tree did not
run.
"""
import collections
import sys
import xml.etree.ElementTree as ET


def skip_reason(case):
    out = (case.findtext("system-out") or "").splitlines()
    for i, line in enumerate(out):
        if line.rstrip().endswith(": Skipped") and i + 1 < len(out) and out[i + 1].strip():
            return out[i + 1].strip()
        if line.startswith("SKIP:"):
            return line[len("SKIP:"):].strip()
    return "no reason given"


def read_tree(path):
    """Counts of passed, failed and skipped tests, and the skip reasons."""
    counts = collections.Counter()
    reasons = collections.Counter()
    for case in ET.parse(path).getroot().iter("testcase"):
        if case.find("skipped") is not None:
            counts["skipped"] += 1
            reasons[skip_reason(case)] += 1
        elif case.get("status") == "run" and case.find("failure") is None:
            counts["passed"] += 1
        else:
            counts["failed"] += 1
    return counts, reasons


def tally(counts):
    text = "%d passed" % counts["passed"]
    if counts["failed"]:
        text += ", %d FAILED" % counts["failed"]
    if counts["skipped"]:
        text += ", %d skipped" % counts["skipped"]
    return text


def main():
    trees = [arg.split("=", 1) for arg in sys.argv[1:]]
    width = max(len(name) for name, _ in trees + [("all", "")])
    total, why = collections.Counter(), collections.defaultdict(collections.Counter)
    ok = True
    for name, path in trees:
        try:
            counts, reasons = read_tree(path)
        except (OSError, ET.ParseError):
            print("make test: %-*s did not run" % (width, name))
            ok = False
            continue
        total.update(counts)
        for reason, n in reasons.items():
            why[reason][name] += n
        print("make test: %-*s %s" % (width, name, tally(counts)))
        ok = ok and not counts["failed"]
    line = "make test: %-*s %s" % (width, "all", tally(total))
    if why:
        line += "; skipped because:"
    print(line)
    for reason, where in sorted(why.items(), key=lambda item: (-sum(item[1].values()), item[0])):
        trees_ = ", ".join(name if len(where) == 1 else "%s %d" % (name, n)
                           for name, n in where.items())
        print("make test:   %3d %s (%s)" % (sum(where.values()), reason, trees_))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
