// The next DST end of the European rule (last Sunday of October, 03:00) from
// the simulated clock's 1 June 2025 12:00: DST_CalcTransition (which goes
// through the host's date calls) against the same rule worked out directly
// in plain integer arithmetic, the least such a calculation can cost. Both
// answers are checked to be the same moment. Reported, with no target.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "benchdisk.h"
#include "wyvex_private.h"

namespace
{

constexpr byte kOrdinal = 5, kWeekday = 6, kMonth = 10, kHour = 3, kMinute = 0;

// Days from 1970-01-01 of a Gregorian date.
long daysFromCivil(long y, unsigned m, unsigned d)
{
	y -= m <= 2;
	long era = (y >= 0 ? y : y - 399) / 400;
	unsigned yoe = unsigned(y - era * 400);
	unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
	unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
	return era * 146097 + long(doe) - 719468;
}

bool leap(long y)
{
	return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

unsigned daysInMonth(long y, unsigned m)
{
	static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
	return m == 2 && leap(y) ? 29 : days[m - 1];
}

// The rule's day in year y as a Modified Julian Date: the first such
// weekday (0 Monday .. 6 Sunday) on or after the 1st, ordinal - 1 weeks on,
// a week back when that leaves the month.
long ruleDay(long y, unsigned ordinal, unsigned weekday, unsigned month)
{
	long first = daysFromCivil(y, month, 1) + 40587;
	long w1 = (first + 2) % 7;
	long d = first + (long(weekday) - w1 + 7) % 7 + 7 * (long(ordinal) - 1);
	if (d - first >= long(daysInMonth(y, month)))
		d -= 7;
	return d;
}

dword directNextTransition(long year, unsigned month, dword now)
{
	long y = kMonth < month ? year + 1 : year;
	dword t = dword(ruleDay(y, kOrdinal, kWeekday, kMonth)) << 16 | dword(kHour) << 8 | kMinute;
	if (t < now)
		t = dword(ruleDay(y + 1, kOrdinal, kWeekday, kMonth)) << 16 | dword(kHour) << 8 |
		    kMinute;
	return t;
}

void BM_DST_CalcTransition(benchmark::State &state)
{
	bench::resetReceiver();
	for (auto _ : state)
		benchmark::DoNotOptimize(
		        DST_CalcTransition(kOrdinal, kWeekday, kMonth, kHour, kMinute));
}
BENCHMARK(BM_DST_CalcTransition);

void BM_direct_NextTransition(benchmark::State &state)
{
	bench::resetReceiver();
	const sim::Config &cfg = sim::config();
	const long year = cfg.year;
	const unsigned month = unsigned(cfg.month);
	const dword now =
	        dword(daysFromCivil(cfg.year, unsigned(cfg.month), unsigned(cfg.day)) + 40587)
	                << 16 |
	        dword(cfg.hour) << 8 | dword(cfg.minute);
	if (directNextTransition(year, month, now) !=
	    DST_CalcTransition(kOrdinal, kWeekday, kMonth, kHour, kMinute)) {
		state.SkipWithError("the direct calculation finds another moment");
		return;
	}
	// The inputs as the calculation would get them, read anew each time.
	volatile long y = year;
	volatile unsigned m = month;
	volatile dword n = now;
	for (auto _ : state)
		benchmark::DoNotOptimize(directNextTransition(y, m, n));
}
BENCHMARK(BM_direct_NextTransition);

} // namespace
