// The receiver's clock: local time kept in milliseconds, moved on by
// TAP_Delay instead of sleeping, and the MJD calendar arithmetic.
#include "internal.h"

namespace sim
{

namespace
{

constexpr int64_t kDayMillis = 86400000;
// Days from 1970-01-01 back to MJD day 0 (1858-11-17).
constexpr int64_t kMjdOfUnixEpoch = 40587;

struct Clock {
	int64_t millis = 0;
	long delayed = 0;
} clk;

// Days since 1970-01-01 of a proleptic Gregorian date (eras of 400 years).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
	y -= m <= 2;
	const int64_t era = (y >= 0 ? y : y - 399) / 400;
	const unsigned yoe = unsigned(y - era * 400);
	const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
	const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
	return era * 146097 + int64_t(doe) - 719468;
}

void civilFromDays(int64_t z, int64_t *y, unsigned *m, unsigned *d)
{
	z += 719468;
	const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
	const unsigned doe = unsigned(z - era * 146097);
	const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
	const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
	const unsigned mp = (5 * doy + 2) / 153;
	*d = doy - (153 * mp + 2) / 5 + 1;
	*m = mp < 10 ? mp + 3 : mp - 9;
	*y = int64_t(yoe) + era * 400 + (*m <= 2);
}

bool leapYear(int64_t y)
{
	return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

unsigned daysInMonth(int64_t y, unsigned m)
{
	static const unsigned days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
	return m == 2 && leapYear(y) ? 29 : days[m - 1];
}

int64_t fullMjd(int year, int month, int day)
{
	return daysFromCivil(year, unsigned(month), unsigned(day)) + kMjdOfUnixEpoch;
}

} // namespace

namespace internal
{

int64_t clockMillis()
{
	return clk.millis;
}

void advanceClock(int64_t millis)
{
	clk.millis += millis;
}

void advanceTicks(long ticks)
{
	clk.millis += int64_t(ticks) * 10;
}

void resetClock(const Config &cfg)
{
	clk = Clock();
	setNow(cfg.year, cfg.month, cfg.day, cfg.hour, cfg.minute, cfg.second);
}

} // namespace internal

void setNow(int year, int month, int day, int hour, int minute, int second)
{
	int64_t mjd = fullMjd(year, month, day);
	clk.millis = ((mjd * 24 + hour) * 60 + minute) * 60000 + int64_t(second) * 1000;
}

long delayedTicks()
{
	return clk.delayed;
}

namespace host
{

int getTime(word *mjd, byte *hour, byte *min, byte *sec)
{
	int64_t ms = clk.millis;
	int64_t day = ms / kDayMillis;
	int64_t s = (ms % kDayMillis) / 1000;
	if (mjd)
		*mjd = word(day);
	if (hour)
		*hour = byte(s / 3600);
	if (min)
		*min = byte(s / 60 % 60);
	if (sec)
		*sec = byte(s % 60);
	return 0;
}

// The MJD is a 16-bit word: dates after 2038-04-22 wrap around, as on the
// receiver. A date that does not exist gives 0.
word makeMjd(word year, byte month, byte day)
{
	if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
		return 0;
	int64_t mjd = fullMjd(year, month, day);
	return mjd < 0 ? 0 : word(mjd);
}

int extractMjd(word mjd, word *year, byte *month, byte *day, byte *weekDay)
{
	int64_t y;
	unsigned m, d;
	civilFromDays(int64_t(mjd) - kMjdOfUnixEpoch, &y, &m, &d);
	if (year)
		*year = word(y);
	if (month)
		*month = byte(m);
	if (day)
		*day = byte(d);
	// MJD day 0 was a Wednesday; weekday 0 is Monday.
	if (weekDay)
		*weekDay = byte((mjd + 2) % 7);
	return 0;
}

void delay(dword ticks)
{
	clk.delayed += long(ticks);
	internal::advanceTicks(long(ticks));
}

} // namespace host

} // namespace sim
