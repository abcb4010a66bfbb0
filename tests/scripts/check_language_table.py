#!/usr/bin/env python3
"""Holds the documentation's table of languages to the language file.

    check_language_table.py SOURCE_DIR

The table whose heading is "| index | language | Next DST Start on 1 June 2025 | Month field
of May |", in docs/languages.md, must have one row for each language
the file has texts for, in the receiver's order, and each row must show what the menu shows
in that language, worked out here from data/Chronavel.lng as Python reads it: the date of
data/DST.ini's start rule on 1 June 2025 with the language's month and marks (texts 16 to 27,
48 to 50), and May as the Month field shows it (text 55, else text 20).
"""
import calendar
import datetime
import itertools
import os
import re
import sys

from inifile import read_ini

LANGUAGES = ["en", "fr", "de", "it", "es", "ar", "el", "tr", "da", "sv",
             "no", "nl", "ru", "pl", "fa", "fi", "sk", "th", "cs", "bg"]
HEADING = "| index | language | Next DST Start on 1 June 2025 | Month field of May |"
NOW = datetime.datetime(2025, 6, 1, 12, 0)


def next_start(rule):
    ordinal, weekday, month, hh, mm = re.fullmatch(r"(\d),(\d),(\d+),(\d\d):(\d\d)",
                                                   rule).groups()
    ordinal, weekday, month = int(ordinal), int(weekday), int(month)
    for year in itertools.count(NOW.year):
        days = [d for d in calendar.Calendar().itermonthdates(year, month)
                if d.month == month and d.weekday() == weekday]
        day = days[min(ordinal, len(days)) - 1]
        moment = datetime.datetime(day.year, day.month, day.day, int(hh), int(mm))
        if moment >= NOW:
            return moment


def main():
    source = sys.argv[1]
    texts = read_ini(os.path.join(source, "data", "Chronavel.lng"))
    start = next_start(read_ini(os.path.join(source, "data", "DST.ini"))["dststartrule"])

    def text(code, i):
        return texts.get("%s_%03d" % (code, i), "")

    expected = []
    for index, code in enumerate(LANGUAGES):
        if not text(code, 0):
            continue
        date = "%d%s %s%s %d%s %02d:%02d" % (
            start.day, text(code, 48), text(code, 15 + start.month), text(code, 49),
            start.year, text(code, 50), start.hour, start.minute)
        expected.append((index, code, date, text(code, 55) or text(code, 20)))

    path = os.path.join(source, "docs", "languages.md")
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    if HEADING not in lines:
        print("check_language_table: no table headed %r in docs/languages.md" % HEADING)
        return 1
    lines = lines[lines.index(HEADING) + 2:]
    rows = []
    for line in itertools.takewhile(lambda l: l.startswith("|"), lines):
        m = re.fullmatch(r"\| (\d+) \| .*?\((\w\w)\) \| (.*?) \| (.*?) \|", line)
        rows.append((int(m.group(1)), m.group(2), m.group(3), m.group(4)) if m else line)
    if rows == expected:
        return 0
    for row in rows:
        if row not in expected:
            print("check_language_table: %s has the row %r" % (os.path.relpath(path, source), row))
    for row in expected:
        if row not in rows:
            print("check_language_table: the menu shows %r" % (row,))
    return 1


if __name__ == "__main__":
    sys.exit(main())
