// The next DST end of the European rule (last Sunday of October, 03:00) from
// the simulated clock's 1 June 2025 12:00: DST_CalcTransition (which goes
// through the host's date calls) against the same rule worked out directly
// in plain integer arithmetic, the least such a calculation can cost. Both
// answers are checked to be the same moment. Reported, with no target.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "benchdisk.h"
#include "calendar.h"
#include "wyvex_private.h"

namespace
{

constexpr byte kOrdinal = 5, kWeekday = 6, kMonth = 10, kHour = 3, kMinute = 0;

// The rule's day in year y as a Modified Julian Date: the first such
// weekday (0 Monday .. 6 Sunday) on or after the 1st, ordinal - 1 weeks on,
// a week back when that leaves the month.
long ruleDay(long y, unsigned ordinal, unsigned weekday, unsigned month)
{
	long first = long(sim::mjdFromCivil(y, month, 1));
	long w1 = (first + 2) % 7;
	long d = first + (long(weekday) - w1 + 7) % 7 + 7 * (long(ordinal) - 1);
	if (d - first >= long(sim::daysInMonth(y, month)))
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
	const dword now = dword(sim::mjdFromCivil(cfg.year, unsigned(cfg.month), unsigned(cfg.day)))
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
