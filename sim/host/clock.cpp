// The receiver's clock: local time kept in milliseconds, moved on by
// TAP_Delay instead of sleeping, and the MJD calendar arithmetic.
#include "calendar.h"
#include "internal.h"

namespace sim
{

namespace
{

constexpr int64_t kDayMillis = 86400000;

struct Clock {
	int64_t millis = 0;
	long delayed = 0;
} clk;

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
	int64_t mjd = mjdFromCivil(year, unsigned(month), unsigned(day));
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
	int64_t mjd = mjdFromCivil(year, month, day);
	return mjd < 0 ? 0 : word(mjd);
}

int extractMjd(word mjd, word *year, byte *month, byte *day, byte *weekDay)
{
	int y, m, d;
	civilFromMjd(mjd, &y, &m, &d);
	if (year)
		*year = word(y);
	if (month)
		*month = byte(m);
	if (day)
		*day = byte(d);
	if (weekDay)
		*weekDay = byte(weekdayOfMjd(mjd));
	return 0;
}

void delay(dword ticks)
{
	clk.delayed += long(ticks);
	internal::advanceTicks(long(ticks));
}

} // namespace host

} // namespace sim
