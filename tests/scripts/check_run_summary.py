#!/usr/bin/env python3
"""The closing message of `make run` says what happened in the run.

    check_run_summary.py RUN_SUMMARY_PY TAPSIM DATA_DIR

Real runs of tapsim (saved, left without saving, still running) and reports that only a
grown tapsim writes (a crash, blocks kept after the exit) or none at all: each message must
hold the expected lines.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

RUNS = [
    # name, tapsim keys, expected lines
    ("saved", "Down Down Down Right Record Ok",
     ["Chronavel exited after", "DST.ini saved: DSTStartRule 1,6,10,02:00 -> 1,6,11,02:00"]),
    ("left without saving", "Down Right Exit Ok",
     ["Chronavel exited after",
      "DST.ini unchanged; Chronavel left with edits not saved: DSTStartRule 2,6,10,02:00"]),
    ("still running", "Down Right",
     ["Chronavel is still running after",
      "DST.ini unchanged; the menu still holds edits not saved: DSTStartRule 2,6,10,02:00"]),
    ("mode saved", "Right Record Ok", ["DST.ini saved: DefaultRule Firmware -> Europe"]),
]

REPORTS = [
    # name, report (None: no file), tapsim's exit code, expected lines, lines that must not be
    ("crash", {"crashed": {"signal": 11, "event": 5, "key": "Ok", "backtrace": []},
               "resident": True, "exited": False, "live": {"blocks": 4, "bytes": 100}},
     3, ["Chronavel crashed (signal 11, in event 5, on key Ok)", "exit code 3"], ["leak"]),
    ("hang", {"hung": {"event": 7}, "exited": False}, 5, ["Chronavel hung in event 7"], []),
    ("leak after exit", {"exited": True, "events": 9, "leaked": {"blocks": 2, "bytes": 64},
                         "live": {"blocks": 0}},
     0, ["Chronavel exited after 9 events", "2 memory blocks not given back at exit"], []),
    ("live blocks of a running plug-in", {"exited": False, "leaked_blocks": 55}, 0,
     ["Chronavel is still running"], ["memory blocks"]),
    ("not resident", {"resident": False, "exited": False}, 0,
     ["did not stay resident"], []),
    ("no report", None, 2, ["tapsim wrote no readable report", "exit code 2"], []),
]


def summary(script, report, before, after, rc):
    out = subprocess.run([sys.executable, script, "--report", report, "--before", before,
                          "--after", after, "--rc", str(rc)], capture_output=True, text=True)
    if out.returncode != 0:
        return None, out.stderr
    return out.stdout, ""


def main():
    script, tapsim, data = sys.argv[1:4]
    before = os.path.join(data, "DST.ini")
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        for name, keys, expected in RUNS:
            disk = os.path.join(tmp, "disk")
            report = os.path.join(tmp, "report.json")
            run = subprocess.run([tapsim, "--disk", disk, "--data", data, "--keys", keys,
                                  "--report", report], stdout=subprocess.DEVNULL)
            text, err = summary(script, report, before,
                                os.path.join(disk, "ProgramFiles", "Settings", "DST.ini"),
                                run.returncode)
            if text is None:
                problems.append("%s: the summary failed: %s" % (name, err))
                continue
            for line in expected:
                if line not in text:
                    problems.append("%s: %r missing from\n%s" % (name, line, text))
            shutil.rmtree(disk)
        for name, content, rc, expected, absent in REPORTS:
            report = os.path.join(tmp, name.replace(" ", "_") + ".json")
            if content is not None:
                with open(report, "w") as f:
                    json.dump(content, f)
            text, err = summary(script, report, before, before, rc)
            if text is None:
                problems.append("%s: the summary failed: %s" % (name, err))
                continue
            for line in expected:
                if line not in text:
                    problems.append("%s: %r missing from\n%s" % (name, line, text))
            for word in absent:
                if word in text:
                    problems.append("%s: %r should not be in\n%s" % (name, word, text))
    for p in problems:
        print("run summary check:", p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
