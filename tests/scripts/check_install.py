#!/usr/bin/env python3
"""Holds the owner's INSTALL to the program it describes.

    check_install.py INSTALL_IN SOURCE_DIR TAPSIM VERSION

- Plain text of at most 80 columns, ASCII, no tabs, once VERSION is filled in.
- Every log line the program can write (each LogEntryWyvexPrintf format in the sources) has
  its entry in the table of messages, with NAME, N, X, XX, YY standing for the values.
- Each worked DST.ini example gives, in the simulated receiver on the date INSTALL names,
  the next start and end that INSTALL says the menu shows, and those are the moments at
  which the example's region really changes its clocks (Python's zoneinfo).
- The first screen pictured in "Check that it works" is the menu the simulated receiver
  shows with the example DST.ini on the date named there: each line's number, name and
  value, in English.
- The order in which "Updating from an earlier version" says the language file is looked
  for is the order in which the simulated receiver's plug-in reads it: of copies in those
  folders, the first one's text reaches the screen (the zone line's word for DST off).
- The command INSTALL gives for listing the models of a FirmwareTMS.dat, run on a folder
  that holds only a copy of the demo disk's, lists each model of that file (number, name,
  system type, remote type) as its records hold them, read here by the table's layout.
"""
import glob
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
from datetime import datetime, timedelta, timezone
from zoneinfo import ZoneInfo

# The region of each worked example, by the words that open it.
EXAMPLE_ZONES = {"Central Europe": "Europe/Berlin", "New Zealand": "Pacific/Auckland"}
LAYER_DIRS = ("app", "diag", "fontmanager", "osdmenu", "settings", "textenc", "timekeeping")


def log_formats(source_dir):
    """Each format text given to LogEntryWyvexPrintf, its adjacent literals joined."""
    call = re.compile(r'LogEntryWyvexPrintf\s*\(\s*[^,]+,\s*((?:"(?:[^"\\]|\\.)*"\s*)+)')
    formats = []
    for d in LAYER_DIRS:
        for path in sorted(glob.glob(os.path.join(source_dir, d, "**", "*.cpp"),
                                     recursive=True)):
            with open(path, encoding="utf-8") as f:
                text = f.read()
            for m in call.finditer(text):
                literal = "".join(re.findall(r'"((?:[^"\\]|\\.)*)"', m.group(1)))
                literal = re.sub(r'\\(["\\])', r"\1", literal)
                formats.append((os.path.relpath(path, source_dir), literal))
    return formats


def format_pattern(fmt):
    """A pattern for the format's entry: each number stands as a capital placeholder, each
    text as a placeholder or as the text a caller puts there."""
    out = ""
    for piece in re.split(r"(%[-+ #0]*\d*(?:\.\d+)?[hlzjt]*[diouxXsc])", fmt):
        if not piece.startswith("%"):
            out += re.escape(piece)
        else:
            out += ".+" if piece.endswith("s") else "[A-Z]+"
    return re.compile(r"^\s*" + out + r"\s*$")


def messages_table(text):
    start = text.find("\nMessages\n")
    end = text.find("\nUninstalling\n")
    return text[start:end] if 0 <= start < end else ""


def check_layout(text):
    problems = []
    for n, line in enumerate(text.split("\n"), 1):
        if len(line) > 80:
            problems.append("line %d is %d columns wide" % (n, len(line)))
        if "\t" in line or any(ord(c) > 126 for c in line):
            problems.append("line %d is not plain ASCII without tabs" % n)
    return problems


def check_messages(text, source_dir):
    problems = []
    table = messages_table(text).split("\n")
    formats = log_formats(source_dir)
    if not formats:
        problems.append("no LogEntryWyvexPrintf format found in %s" % source_dir)
    for where, fmt in formats:
        pattern = format_pattern(fmt)
        if not any(pattern.match(line) for line in table):
            problems.append("the table of messages in release/INSTALL.in lacks the log line "
                            "%r of %s" % (fmt, where))
    return problems


def menu_dates(tapsim, data, lines, day, tmp):
    disk = os.path.join(tmp, "disk")
    subprocess.run([tapsim, "--disk", disk, "--data", data, "--keys", ""], check=True,
                   stdout=subprocess.DEVNULL)
    with open(os.path.join(disk, "ProgramFiles", "Settings", "DST.ini"), "wb") as f:
        f.write("".join(l + "\r\n" for l in lines).encode())
    report = os.path.join(tmp, "report.json")
    subprocess.run([tapsim, "--disk", disk, "--now", day.strftime("%Y-%m-%d 12:00"),
                    "--keys", "", "--report", report], check=True, stdout=subprocess.DEVNULL)
    with open(report, encoding="utf-8") as f:
        g = json.load(f)["globals"]
    return g["dstStartString"], g["dstEndString"]


def clock_changes(zone, day):
    """The local wall-clock times of the next change into and out of summer time."""
    z = ZoneInfo(zone)
    t = datetime(day.year, day.month, day.day, 12, tzinfo=z).astimezone(timezone.utc)
    found = {}
    before = t.astimezone(z)
    while len(found) < 2 and t < datetime(day.year + 2, 1, 1, tzinfo=timezone.utc):
        t += timedelta(minutes=15)
        now = t.astimezone(z)
        if now.dst() != before.dst():
            # The wall clock just before the change: the time the rule names.
            wall = (t - timedelta(minutes=15)).astimezone(z) + timedelta(minutes=15)
            key = "start" if now.dst() else "end"
            found.setdefault(key, "%d %s %d %s" % (wall.day, wall.strftime("%b"), wall.year,
                                                   wall.strftime("%H:%M")))
        before = now
    return found.get("start"), found.get("end")


def check_examples(text, tapsim, data):
    problems = []
    flat = re.sub(r"\s+", " ", text)
    examples = re.findall(
        r"Example \d+, ([A-Za-z ]+?)[,:].*? (DefaultRule=\S+) (DSTStartRule=\S+) "
        r"(DSTEndRule=\S+) On (\d+ \w+ \d{4}) the menu shows Next DST Start (\d+ \w+ \d{4} "
        r"\d\d:\d\d) and Next DST End (\d+ \w+ \d{4} \d\d:\d\d)", flat)
    if len(examples) < 2:
        problems.append("INSTALL has %d worked DST.ini examples in the checked form, not 2" %
                        len(examples))
    for region, mode, start_rule, end_rule, on, start, end in examples:
        day = datetime.strptime(on, "%d %B %Y")
        with tempfile.TemporaryDirectory() as tmp:
            shown = menu_dates(tapsim, data, [mode, start_rule, end_rule], day, tmp)
        if shown != (start, end):
            problems.append("example %s: the menu shows %s and %s, INSTALL says %s and %s" %
                            ((region,) + shown + (start, end)))
        zone = EXAMPLE_ZONES.get(region)
        if not zone:
            problems.append("example %s: no time zone to check it against" % region)
        elif clock_changes(zone, day) != (start, end):
            problems.append("example %s: %s changes its clocks at %s and %s" %
                            ((region, zone) + clock_changes(zone, day)))
    return problems


def english_texts(data):
    texts = {}
    with open(os.path.join(data, "Chronavel.lng"), encoding="utf-8", newline="") as f:
        for line in f.read().split("\r\n"):
            key, sep, value = line.partition("=")
            if sep and re.fullmatch(r"en_\d{3}", key.lower()):
                texts[int(key[3:])] = value
    return texts


def first_screen(tapsim, data, day, tmp):
    """The first ten lines of the menu, (name, value), as the report's rule and texts give
    them with the example DST.ini and English texts."""
    disk = os.path.join(tmp, "disk")
    report = os.path.join(tmp, "report.json")
    subprocess.run([tapsim, "--disk", disk, "--data", data, "--now",
                    day.strftime("%Y-%m-%d 12:00"), "--keys", "", "--report", report],
                   check=True, stdout=subprocess.DEVNULL)
    with open(report, encoding="utf-8") as f:
        g = json.load(f)["globals"]
    t = english_texts(data)
    return [(t[28], t[1 + g["currentMode"]]), (t[31], g["fwDSTZone"]),
            (t[29], g["dstStartString"]), (t[42], t[3 + g["currentStartOrd"]]),
            (t[43], t[9 + g["currentStartDay"]]), (t[44], t[15 + g["currentStartMonth"]]),
            (t[45], "%02d" % g["currentStartHour"]), (t[46], "%02d" % g["currentStartMin"]),
            (t[30], g["dstEndString"]), (t[42], t[3 + g["currentEndOrd"]])]


def check_first_screen(text, tapsim, data):
    start = text.find("\nCheck that it works\n")
    end = text.find("\nIt does not appear / does not start\n")
    if not 0 <= start < end:
        return ["INSTALL lacks its sections \"Check that it works\" and \"It does not "
                "appear / does not start\""]
    section = text[start:end]
    on = re.search(r"on (\d+ \w+ \d{4}),", re.sub(r"\s+", " ", section))
    if not on:
        return ["\"Check that it works\" names no date"]
    rows = re.findall(r"^\s*\|(\d\d) (.+?)\s{2,}(?:< )?(.+?)(?:\s+>)?\s*\|$", section, re.M)
    pictured = [(int(n), name.strip(), value.strip()) for n, name, value in rows]
    with tempfile.TemporaryDirectory() as tmp:
        shown = first_screen(tapsim, data, datetime.strptime(on.group(1), "%d %B %Y"), tmp)
    expected = [(i + 1, name, value) for i, (name, value) in enumerate(shown)]
    if pictured != expected:
        return ["the first screen in \"Check that it works\" is %r; the menu shows %r" %
                (pictured, expected)]
    return []


def table_models(path):
    """(model number, name, system type, remote type) of each record of a model table."""
    with open(path, "rb") as f:
        b = f.read()
    count = struct.unpack_from("<I", b, 12)[0]
    models = []
    for i in range(count):
        at = 20 + 348 * i
        name = b[at + 2:at + 66].split(b"\0")[0].decode("latin-1")
        models.append((struct.unpack_from("<H", b, at)[0], name,
                       struct.unpack_from("<I", b, at + 292)[0],
                       struct.unpack_from("<I", b, at + 320)[0]))
    return models


def check_model_list(text, tapsim, data):
    command = re.search(r'"(\S*tapsim --data FOLDER --list-models)"', re.sub(r"\s+", " ", text))
    if not command:
        return ["INSTALL gives no \"tapsim --data FOLDER --list-models\" command"]
    with tempfile.TemporaryDirectory() as folder:
        shutil.copy(os.path.join(data, "FirmwareTMS.dat"), folder)
        args = [tapsim] + command.group(1).split()[1:]
        args[args.index("FOLDER")] = folder
        run = subprocess.run(args, capture_output=True, text=True, encoding="latin-1")
    listed = [(int(m.group(1), 16), m.group(2), int(m.group(3)), int(m.group(4)))
              for m in re.finditer(r"^0x([0-9A-Fa-f]{4})\s+(.+?)\s{2,}(\d+) \(.*?\)\s+(\d+)",
                                   run.stdout, re.M)]
    expected = table_models(os.path.join(data, "FirmwareTMS.dat"))
    if run.returncode != 0 or listed != expected:
        return ["%s lists %r (exit %d); the file holds %r" %
                (command.group(1), listed, run.returncode, expected)]
    return []


def check_language_file_order(text, tapsim, data):
    flat = re.sub(r"/\s+", "/", re.sub(r"\s+", " ", text))
    m = re.search(r"takes the language file from the folder it was started from \((/\S+)\) "
                  r"first, then from (/\S+), and only then from (/\S+?),", flat)
    if not m:
        return ["\"Updating from an earlier version\" names no order of the language file's "
                "folders in the checked form"]
    folders = list(m.groups())
    problems = []
    for first in range(len(folders)):
        with tempfile.TemporaryDirectory() as tmp:
            disk = os.path.join(tmp, "disk")
            subprocess.run([tapsim, "--disk", disk, "--data", data, "--keys", ""], check=True,
                           stdout=subprocess.DEVNULL)
            for i in range(first, len(folders)):
                where = os.path.join(disk, folders[i].lstrip("/"))
                os.makedirs(where, exist_ok=True)
                with open(os.path.join(where, "Chronavel.lng"), "wb") as f:
                    f.write(b"en_039=COPY%d\r\n" % i)
            report = os.path.join(tmp, "report.json")
            subprocess.run([tapsim, "--disk", disk, "--keys", "", "--report", report],
                           check=True, stdout=subprocess.DEVNULL)
            with open(report, encoding="utf-8") as f:
                zone = json.load(f)["globals"]["fwDSTZone"]
        if not zone.endswith("DST=COPY%d" % first):
            problems.append("with Chronavel.lng in %s, the menu reads %r, not the copy in %s" %
                            (", ".join(folders[first:]), zone, folders[first]))
    return problems


def main():
    install_in, source_dir, tapsim, version = sys.argv[1:5]
    with open(install_in, encoding="utf-8", errors="replace") as f:
        text = f.read().replace("@VERSION@", version)
    problems = check_layout(text) + check_messages(text, source_dir)
    problems += check_examples(text, tapsim, os.path.join(source_dir, "data"))
    problems += check_first_screen(text, tapsim, os.path.join(source_dir, "data"))
    problems += check_model_list(text, tapsim, os.path.join(source_dir, "data"))
    problems += check_language_file_order(text, tapsim, os.path.join(source_dir, "data"))
    for p in problems:
        print("INSTALL check:", p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
