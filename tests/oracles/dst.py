#!/usr/bin/env python3
"""Expected DST transition moments from the tz database and Python's calendar.

Writes dst.inc with
  kZoneCases[]   for Europe/Berlin, America/New_York and Australia/Sydney, every
                 transition of the years 2000-2037 as the tz database (zoneinfo)
                 has it: the legislated rule of that year (ordinal, weekday,
                 month), the local wall-clock time just before the change and the
                 packed local time (MJD << 16 | hour << 8 | minute) of that moment
  kCalcCases[]   a "now" and a rule -> the packed local time of the first moment
                 of the rule not earlier than now (minutes compared, seconds
                 dropped), computed with Python's calendar and datetime
Weekdays are numbered 0 = Monday .. 6 = Sunday (Python's own numbering).
"""
import calendar
import datetime
import random
import sys
import zoneinfo

MJD_EPOCH = datetime.date(1858, 11, 17)
YEARS = range(2000, 2038)
SUN = 6

# The rules in force in each year: (first year, last year, start rule, end rule),
# rules as (ordinal, weekday, month); ordinal 5 stands for the last one.
ZONE_RULES = {
    "Europe/Berlin": [(2000, 2037, (5, SUN, 3), (5, SUN, 10))],
    "America/New_York": [
        (2000, 2006, (1, SUN, 4), (5, SUN, 10)),
        (2007, 2037, (2, SUN, 3), (1, SUN, 11)),
    ],
    "Australia/Sydney": [
        (2000, 2000, (5, SUN, 8), (5, SUN, 3)),     # early start for the Olympic Games
        (2001, 2005, (5, SUN, 10), (5, SUN, 3)),
        (2006, 2006, (5, SUN, 10), (1, SUN, 4)),    # late end for the Commonwealth Games
        (2007, 2007, (5, SUN, 10), (5, SUN, 3)),
        (2008, 2037, (1, SUN, 10), (1, SUN, 4)),
    ],
}


def mjd(d):
    return (d - MJD_EPOCH).days


def pack(d, hour, minute):
    return (mjd(d) << 16) | (hour << 8) | minute


def rule_day(ordinal, weekday, month, year):
    """The ordinal-th such weekday of the month; the last one when the month
    has fewer."""
    days = [d for d in range(1, calendar.monthrange(year, month)[1] + 1)
            if calendar.weekday(year, month, d) == weekday]
    return datetime.date(year, month, days[min(ordinal, len(days)) - 1])


def transitions(zone, year):
    """(utc moment, offset before, offset after) of each change of the zone's
    UTC offset in the year, to the minute."""
    tz = zoneinfo.ZoneInfo(zone)
    utc = datetime.timezone.utc

    def offset(t):
        return t.astimezone(tz).utcoffset()

    t = datetime.datetime(year, 1, 1, tzinfo=utc) - datetime.timedelta(hours=14)
    end = datetime.datetime(year + 1, 1, 1, tzinfo=utc) + datetime.timedelta(hours=14)
    step = datetime.timedelta(hours=1)
    found = []
    while t < end:
        if offset(t) != offset(t + step):
            lo, hi = t, t + step
            while hi - lo > datetime.timedelta(minutes=1):
                mid = lo + (hi - lo) / 2
                mid = mid.replace(second=0, microsecond=0)
                if mid <= lo:
                    break
                if offset(mid) == offset(lo):
                    lo = mid
                else:
                    hi = mid
            found.append((hi, offset(lo), offset(hi)))
        t += step
    return found


def rules_of(zone, year):
    for first, last, start, end in ZONE_RULES[zone]:
        if first <= year <= last:
            return start, end
    raise SystemExit("no rule for %s %d" % (zone, year))


def zone_cases():
    cases = []
    for zone in ZONE_RULES:
        for year in YEARS:
            start, end = rules_of(zone, year)
            changes = [c for c in transitions(zone, year)
                       if (c[0] + c[1]).year == year]
            if len(changes) != 2:
                raise SystemExit("%s %d: %d changes" % (zone, year, len(changes)))
            for moment, before, after in changes:
                kind = "start" if after > before else "end"
                rule = start if kind == "start" else end
                wall = (moment + before).replace(tzinfo=None)
                day = rule_day(*rule, year)
                if day != wall.date():
                    raise SystemExit("%s %d %s: rule gives %s, tz %s" %
                                     (zone, year, kind, day, wall.date()))
                cases.append((zone, year, kind, rule, wall))
    return cases


def calc_expected(now, rule, hour, minute):
    floor = now.replace(second=0)
    for year in (now.year, now.year + 1, now.year + 2):
        day = rule_day(*rule, year)
        moment = datetime.datetime(day.year, day.month, day.day, hour, minute)
        if moment >= floor:
            return moment
    raise AssertionError("no moment")


def calc_cases():
    rng = random.Random(21)
    cases = []
    # Worked examples: now, rule, hour, minute, the date they must give.
    worked = [
        (datetime.datetime(2025, 6, 1, 12, 0), (1, SUN, 10), 2, 0, datetime.date(2025, 10, 5)),
        (datetime.datetime(2025, 6, 1, 12, 0), (1, SUN, 4), 3, 0, datetime.date(2026, 4, 5)),
        (datetime.datetime(2025, 1, 10, 8, 0), (5, SUN, 3), 1, 0, datetime.date(2025, 3, 30)),
        (datetime.datetime(2025, 1, 10, 8, 0), (5, SUN, 2), 1, 0, datetime.date(2025, 2, 23)),
        (datetime.datetime(2025, 10, 10, 0, 0), (1, SUN, 10), 2, 0, datetime.date(2026, 10, 4)),
        (datetime.datetime(2025, 10, 5, 2, 0), (1, SUN, 10), 2, 0, datetime.date(2025, 10, 5)),
        (datetime.datetime(2025, 10, 5, 2, 0, 59), (1, SUN, 10), 2, 0, datetime.date(2025, 10, 5)),
        (datetime.datetime(2025, 10, 5, 2, 1), (1, SUN, 10), 2, 0, datetime.date(2026, 10, 4)),
        (datetime.datetime(2025, 10, 5, 1, 59, 59), (1, SUN, 10), 2, 0, datetime.date(2025, 10, 5)),
        (datetime.datetime(2025, 12, 31, 23, 59), (1, SUN, 1), 0, 0, datetime.date(2026, 1, 4)),
        (datetime.datetime(2026, 1, 4, 0, 1), (1, SUN, 1), 0, 0, datetime.date(2027, 1, 3)),
    ]
    for now, rule, hour, minute, day in worked:
        got = calc_expected(now, rule, hour, minute)
        if got.date() != day:
            raise SystemExit("worked example %s %s gives %s" % (now, rule, got))
        cases.append((now, rule, hour, minute, got))
    # A leap-year February with five Sundays (2032) and without (2025).
    for now, rule in [(datetime.datetime(2032, 1, 1), (5, SUN, 2)),
                      (datetime.datetime(2025, 1, 1), (4, 5, 2))]:
        cases.append((now, rule, 12, 0, calc_expected(now, rule, 12, 0)))
    for _ in range(400):
        now = datetime.datetime(rng.randint(2000, 2036), rng.randint(1, 12), 1) + \
            datetime.timedelta(days=rng.randint(0, 30), minutes=rng.randint(0, 1439),
                               seconds=rng.randint(0, 59))
        rule = (rng.randint(1, 5), rng.randint(0, 6), rng.randint(1, 12))
        hour, minute = rng.randint(0, 23), rng.randint(0, 59)
        if rng.random() < 0.25:
            # Now close to this year's moment of the rule, either side.
            day = rule_day(*rule, now.year)
            now = datetime.datetime(day.year, day.month, day.day, hour, minute) + \
                datetime.timedelta(minutes=rng.choice([-1, 0, 0, 1]),
                                   seconds=rng.randint(0, 59))
        cases.append((now, rule, hour, minute, calc_expected(now, rule, hour, minute)))
    return cases


def main():
    out = []
    out.append("// Generated by tests/oracles/dst.py from Python's zoneinfo and calendar.")
    out.append("struct ZoneCase {\n\tconst char *zone;\n\tint year;\n\tconst char *kind;\n"
               "\tint ordinal, weekday, month, hour, minute;\n"
               "\tint localYear, localMonth, localDay;\n\tunsigned packed;\n};")
    out.append("static const ZoneCase kZoneCases[] = {")
    for zone, year, kind, rule, wall in zone_cases():
        out.append('\t{"%s", %d, "%s", %d, %d, %d, %d, %d, %d, %d, %d, 0x%08Xu},' %
                   (zone, year, kind, rule[0], rule[1], rule[2], wall.hour, wall.minute,
                    wall.year, wall.month, wall.day, pack(wall.date(), wall.hour, wall.minute)))
    out.append("};")
    out.append("struct CalcCase {\n\tint year, month, day, hour, minute, second;\n"
               "\tint ordinal, weekday, ruleMonth, ruleHour, ruleMinute;\n"
               "\tint expectYear, expectMonth, expectDay;\n\tunsigned packed;\n};")
    out.append("static const CalcCase kCalcCases[] = {")
    for now, rule, hour, minute, got in calc_cases():
        out.append("\t{%d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, 0x%08Xu}," %
                   (now.year, now.month, now.day, now.hour, now.minute, now.second,
                    rule[0], rule[1], rule[2], hour, minute, got.year, got.month, got.day,
                    pack(got.date(), hour, minute)))
    out.append("};")
    with open(sys.argv[1], "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
