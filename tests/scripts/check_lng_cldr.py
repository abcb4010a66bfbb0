#!/usr/bin/env python3
"""Holds the language file's months and weekdays to CLDR, as node's ICU gives it.

    check_lng_cldr.py CHRONAVEL_LNG

For each language, the months in a date (texts 16 to 27), the months of the Month field
(texts 51 to 62, else the date's) and the weekdays of the Weekday field (texts 9 to 15) must
be the CLDR forms the table below names for that language, read with Intl.DateTimeFormat:

- "short": the abbreviated month of a day-month-year date (formatToParts of {day, month:
  'short', year}), or the stand-alone abbreviated month or weekday;
- "long": the full month of a date (the genitive where the language declines it) or the
  stand-alone full month;
- "genitive-whole": a month CLDR does not shorten (its abbreviation is the whole word) takes
  the genitive of a full date, the others their stand-alone abbreviation (Slovak: "5. okt",
  "31. mája");
- "Short": the stand-alone abbreviation with a capital first letter, as the field shows it;
- None: not held to CLDR (the reason is beside it).

Exit 77 (skipped) when there is no node with ICU data for these languages.
"""
import json
import shutil
import subprocess
import sys

from inifile import read_ini

# language code, its CLDR locale, then the form of the date's months, the Month field's months
# and the weekdays.
LANGUAGES = [
    ("en", "en", "short", "short", "short"),
    ("fr", "fr", "short", "short", "short"),
    ("de", "de", "short", "short", "short"),
    ("it", "it", "short", "short", "Short"),
    ("es", "es", "short", "short", "Short"),
    # The Month field keeps the accented forms (Μάι, not Μαΐ) of the dates.
    ("el", "el", "short", None, "short"),
    ("tr", "tr", "short", "short", "short"),
    # Danish and Norwegian fields leave the abbreviation's dot out; Swedish writes "Tor".
    ("da", "da", "short", None, None),
    ("sv", "sv", "short", "short", None),
    # CLDR 42 (Debian 12's ICU) writes Norwegian "mar.", "jun.", "jul." in a date, CLDR 48
    # "mars", "juni", "juli", as the file does.
    ("no", "nb", None, "short", None),
    ("nl", "nl", "short", "short", "Short"),
    ("ru", "ru", "short", "short", "Short"),
    # Polish fields write the two-letter weekdays of Polish calendars (Pn, Wt).
    ("pl", "pl", "short", "short", None),
    # CLDR 48 writes Finnish dates with the month as a number (CLDR 42 as the file does),
    # Bulgarian ones in every version.
    ("fi", "fi", None, "short", "Short"),
    ("sk", "sk", "genitive-whole", "short", "Short"),
    ("cs", "cs", "long", "long", "Short"),
    ("bg", "bg", None, None, "Short"),
]

# Every CLDR form the checks use, for each locale: months 1 to 12, weekdays Monday first.
NODE_SCRIPT = r"""
const out = {icu: process.versions.icu || '', cldr: process.versions.cldr || '', locales: {}};
const part = (options, d, type) => new Intl.DateTimeFormat(out.loc, options).formatToParts(d)
    .filter(p => p.type === type).map(p => p.value).join('');
for (const loc of JSON.parse(process.argv[1])) {
  out.loc = loc;
  const r = {resolved: new Intl.DateTimeFormat(loc).resolvedOptions().locale,
             dateShort: [], dateLong: [], aloneShort: [], aloneLong: [], weekdays: []};
  for (let m = 0; m < 12; m++) {
    const d = new Date(Date.UTC(2025, m, 15, 12));
    r.dateShort.push(part({day: 'numeric', month: 'short', year: 'numeric', timeZone: 'UTC'}, d, 'month'));
    r.dateLong.push(part({day: 'numeric', month: 'long', year: 'numeric', timeZone: 'UTC'}, d, 'month'));
    r.aloneShort.push(part({month: 'short', timeZone: 'UTC'}, d, 'month'));
    r.aloneLong.push(part({month: 'long', timeZone: 'UTC'}, d, 'month'));
  }
  for (let i = 0; i < 7; i++)
    r.weekdays.push(part({weekday: 'short', timeZone: 'UTC'}, new Date(Date.UTC(2025, 5, 2 + i, 12)), 'weekday'));
  out.locales[loc] = r;
}
delete out.loc;
console.log(JSON.stringify(out));
"""


def cldr_forms(node):
    locales = [l[1] for l in LANGUAGES]
    run = subprocess.run([node, "-e", NODE_SCRIPT, json.dumps(locales)], capture_output=True,
                         text=True)
    if run.returncode != 0:
        return None, run.stderr.strip()
    data = json.loads(run.stdout)
    # A node built with English only (small-icu) resolves every locale to en.
    missing = [l for l, r in data["locales"].items() if r["resolved"].split("-")[0] != l]
    if missing:
        return None, "node's ICU has no data for %s" % ", ".join(missing)
    return data, ""


def expected_months(form, cldr, in_date):
    if form == "short":
        return cldr["dateShort"] if in_date else cldr["aloneShort"]
    if form == "long":
        return cldr["dateLong"] if in_date else cldr["aloneLong"]
    # genitive-whole, in a date only
    return [long if short == alone else short for short, long, alone in
            zip(cldr["aloneShort"], cldr["dateLong"], cldr["aloneLong"])]


def main():
    values = read_ini(sys.argv[1])
    node = shutil.which("node") or shutil.which("nodejs")
    if not node:
        print("check_lng_cldr: no node to read CLDR with: skipped")
        return 77
    data, why = cldr_forms(node)
    if data is None:
        print("check_lng_cldr: %s: skipped" % why)
        return 77
    print("check_lng_cldr: CLDR %s (ICU %s) of %s" % (data["cldr"], data["icu"], node))

    def text(code, i):
        return values.get("%s_%03d" % (code, i), "")

    problems = []

    def compare(code, what, got, want):
        for n, (g, w) in enumerate(zip(got, want)):
            if g != w:
                problems.append("%s %s %d is %r, CLDR writes %r" % (code, what, n + 1, g, w))

    for code, loc, date_form, field_form, day_form in LANGUAGES:
        cldr = data["locales"][loc]
        dates = [text(code, 16 + m) for m in range(12)]
        if date_form:
            compare(code, "month in a date", dates, expected_months(date_form, cldr, True))
        if field_form:
            fields = [text(code, 51 + m) or dates[m] for m in range(12)]
            compare(code, "Month field", fields, expected_months(field_form, cldr, False))
        if day_form:
            days = cldr["weekdays"]
            if day_form == "Short":
                days = [d[:1].upper() + d[1:] for d in days]
            compare(code, "weekday", [text(code, 9 + i) for i in range(7)], days)
    for p in problems:
        print("check_lng_cldr:", p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
