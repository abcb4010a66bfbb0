#!/usr/bin/env python3
"""The closing message of `make run`: what happened in the run, from tapsim's report.

    run_summary.py --report FILE --before DST.ini --after DST.ini [--rc N] [--where TEXT]
                   [--screen PNG]

--before is the DST.ini the demo disk started with, --after the one it holds after the run
(either may be missing), --rc tapsim's exit code. The report is read for what it has: fields
that a report does not carry are left out of the message, fields it gained are used when
known, so the message follows tapsim as its report grows.

--screen is the picture tapsim wrote of the screen at the end: when the plug-in had closed
its screen by then, the last shot that showed something takes its place, and the message
says so.
"""
import argparse
import json
import os
import shutil
import sys

KEYS = ("DefaultRule", "DSTStartRule", "DSTEndRule")
MODES = {0: "Firmware", 1: "Europe", 2: "Manual"}


def read_rules(path):
    """The three keys of a DST.ini as the plug-in reads them, or None without a file."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError:
        return None, None
    rules = {}
    for line in data.decode("latin-1").splitlines():
        key, sep, value = line.partition("=")
        for name in KEYS:
            if sep and key.strip().lower() == name.lower() and name not in rules:
                rules[name] = value.strip()
    return rules, data


def rules_in_memory(report):
    """The rule the plug-in held after its last event, as DST.ini would spell it."""
    g = report.get("globals")
    if not isinstance(g, dict):
        return None

    def rule(side):
        names = ["current%s%s" % (side, f) for f in ("Ord", "Day", "Month", "Hour", "Min")]
        if not all(isinstance(g.get(n), int) for n in names):
            return None
        return "%d,%d,%d,%02d:%02d" % tuple(g[n] for n in names)

    held = {"DSTStartRule": rule("Start"), "DSTEndRule": rule("End")}
    if isinstance(g.get("currentMode"), int):
        held["DefaultRule"] = MODES.get(g["currentMode"], "Firmware")
    return {k: v for k, v in held.items() if v is not None}


def number(value, *names):
    """A count from a field that is a number, or an object holding one under a name."""
    if isinstance(value, bool):
        return None
    if isinstance(value, int):
        return value
    if isinstance(value, dict):
        for n in names:
            if isinstance(value.get(n), int) and not isinstance(value.get(n), bool):
                return value[n]
    return None


def how_it_ended(report):
    events = report.get("events")
    after = " after %d events" % events if isinstance(events, int) else ""
    crashed = report.get("crashed")
    if crashed:
        detail = []
        if isinstance(crashed, dict):
            if "signal" in crashed:
                detail.append("signal %s" % crashed["signal"])
            if "event" in crashed:
                detail.append("in event %s" % crashed["event"])
            if crashed.get("key"):
                detail.append("on key %s" % crashed["key"])
        return "Chronavel crashed" + (" (%s)" % ", ".join(detail) if detail else "")
    hung = report.get("hung")
    if hung:
        where = ""
        if isinstance(hung, dict) and "event" in hung:
            where = " in event %s" % hung["event"]
        return "Chronavel hung%s and was stopped" % where
    if report.get("power_cut") not in (None, False):
        return "the power was cut at host file call %s%s" % (report["power_cut"], after)
    if report.get("resident") is False:
        return "Chronavel did not stay resident (TAP_Main returned 0)"
    if report.get("exited") is True:
        return "Chronavel exited%s" % after
    if report.get("exited") is False:
        return "Chronavel is still running%s: the keys ran out before it left" % after
    return "the report does not say whether Chronavel ended"


def what_was_saved(report, before, before_bytes, after, after_bytes, ended):
    if after is None:
        return "the disk holds no DST.ini"
    changed = [k for k in KEYS if before is None or before.get(k) != after.get(k)]
    if changed:
        parts = []
        for k in changed:
            old = before.get(k) if before else None
            parts.append("%s %s -> %s" % (k, old if old is not None else "(none)",
                                         after.get(k, "(none)")))
        return "DST.ini saved: " + ", ".join(parts)
    text = "DST.ini unchanged"
    if before_bytes is not None and after_bytes != before_bytes:
        text = "DST.ini written anew with the same rules"
    held = rules_in_memory(report)
    unsaved = [k for k in KEYS if held and k in held and held[k] != after.get(k)]
    if unsaved:
        edits = ", ".join("%s %s" % (k, held[k]) for k in unsaved)
        text += "; %s edits not saved: %s" % ("the menu still holds" if not ended
                                              else "Chronavel left with", edits)
    return text


def leaks(report):
    """Blocks still held after TAP_Exit; a running plug-in's blocks are no leak."""
    if report.get("exited") is not True:
        return None
    count = number(report.get("leaked"), "blocks", "count")
    if count is None and "leaked" not in report:
        count = number(report.get("leaked_blocks"))
    if count:
        return "%d memory blocks not given back at exit" % count
    return None


def last_screen(report, screen):
    """The line about --screen, after putting the last shot that showed something there
    when the screen at the end was empty; None when there is nothing to say."""
    if report.get("osd_empty") is not True:
        return None
    shots = report.get("shots")
    shown = [s.get("file") for s in shots if isinstance(s, dict) and s.get("osd_empty") is False
             and isinstance(s.get("file"), str)] if isinstance(shots, list) else []
    if not shown:
        return "Chronavel showed nothing on the screen: %s is black" % screen
    try:
        shutil.copyfile(shown[-1], screen)
    except OSError as e:
        return "Chronavel had closed its screen at the end (%s is black: %s)" % (
            screen, e.strerror)
    return "Chronavel had closed its screen at the end: %s is the last screen that showed " \
        "something (%s)" % (screen, os.path.relpath(shown[-1]))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--report", required=True)
    ap.add_argument("--before", required=True)
    ap.add_argument("--after", required=True)
    ap.add_argument("--rc", type=int, default=0)
    ap.add_argument("--where", default="")
    ap.add_argument("--screen")
    args = ap.parse_args()

    lines = []
    try:
        with open(args.report, encoding="utf-8") as f:
            report = json.load(f)
        if not isinstance(report, dict):
            raise ValueError("not an object")
    except (OSError, ValueError) as e:
        report = None
        lines.append("tapsim wrote no readable report (%s)" %
                     (getattr(e, "strerror", None) or e))
    before, before_bytes = read_rules(args.before)
    after, after_bytes = read_rules(args.after)
    if report is not None:
        lines.append(how_it_ended(report))
    ended = report is not None and report.get("exited") is True
    if report is not None or after is not None:
        lines.append(what_was_saved(report or {}, before, before_bytes, after, after_bytes,
                                    ended))
    if report is not None:
        log = report.get("log")
        if isinstance(log, list) and log:
            lines.append("%d new lines in Wyvex.log, the first: %s" % (len(log), log[0]))
        leak = leaks(report)
        if leak:
            lines.append(leak)
        if args.screen:
            screen = last_screen(report, args.screen)
            if screen:
                lines.append(screen)
    if args.rc:
        lines.append("tapsim ended with exit code %d" % args.rc)
    if args.where and report is not None:
        lines.append(args.where)
    for line in lines:
        print("make run: " + line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
