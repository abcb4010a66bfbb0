// The next DST end of the European rule (last Sunday of October, 03:00) from
// the simulated clock's 1 June 2025 12:00: DST_CalcTransition against glibc
// finding the same moment from the equivalent POSIX TZ rule. glibc has no
// call for "the next change", so it searches the way a developer would:
// localtime week by week until the offset changes, then halving that week
// down to the second. Both answers are checked to be the same moment.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "benchdisk.h"
#include "wyvex.h"

namespace
{

constexpr byte kOrdinal = 5, kWeekday = 6, kMonth = 10, kHour = 3, kMinute = 0;
const char kPosixRule[] = "CET-1CEST,M3.5.0/2,M10.5.0/3";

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

// The first second of the next offset after now, as the packed local time
// the rule gives: the wall clock just before the change, plus one second.
dword glibcNextTransition(time_t now)
{
	struct tm tm;
	localtime_r(&now, &tm);
	const int dst = tm.tm_isdst;
	time_t lo = now, hi = now;
	do {
		lo = hi;
		hi += 7 * 86400;
		localtime_r(&hi, &tm);
	} while (tm.tm_isdst == dst);
	while (hi - lo > 1) {
		time_t mid = lo + (hi - lo) / 2;
		localtime_r(&mid, &tm);
		(tm.tm_isdst == dst ? lo : hi) = mid;
	}
	time_t before = hi - 1;
	localtime_r(&before, &tm);
	long second = tm.tm_hour * 3600L + tm.tm_min * 60L + tm.tm_sec + 1;
	long mjd = daysFromCivil(tm.tm_year + 1900, unsigned(tm.tm_mon + 1), unsigned(tm.tm_mday)) +
	           40587 + second / 86400;
	second %= 86400;
	return dword(mjd) << 16 | dword(second / 3600) << 8 | dword(second / 60 % 60);
}

void BM_DST_CalcTransition(benchmark::State &state)
{
	bench::resetReceiver();
	for (auto _ : state)
		benchmark::DoNotOptimize(
		        DST_CalcTransition(kOrdinal, kWeekday, kMonth, kHour, kMinute));
}
BENCHMARK(BM_DST_CalcTransition);

void BM_glibc_NextTransition(benchmark::State &state)
{
	bench::resetReceiver();
	const sim::Config &cfg = sim::config();
	setenv("TZ", kPosixRule, 1);
	tzset();
	struct tm start = {};
	start.tm_year = cfg.year - 1900;
	start.tm_mon = cfg.month - 1;
	start.tm_mday = cfg.day;
	start.tm_hour = cfg.hour;
	start.tm_min = cfg.minute;
	start.tm_isdst = -1;
	const time_t now = mktime(&start);
	if (glibcNextTransition(now) !=
	    DST_CalcTransition(kOrdinal, kWeekday, kMonth, kHour, kMinute)) {
		state.SkipWithError("glibc finds another moment");
		return;
	}
	for (auto _ : state)
		benchmark::DoNotOptimize(glibcNextTransition(now));
}
BENCHMARK(BM_glibc_NextTransition);

} // namespace
