// Gregorian dates counted in days, in eras of 400 years so that negative
// years need no special case.
#include "calendar.h"

namespace sim
{

// Converts between calendar dates and day numbers, with 1970-01-01 as day 0. Years are counted
// from March, so the leap day falls at the end of a year and one formula gives the start of each
// month. The MJD functions shift the same pair by a fixed offset.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
	y -= m <= 2;
	const int64_t era = (y >= 0 ? y : y - 399) / 400;
	const unsigned yoe = unsigned(y - era * 400);
	// March is month 0 here: 1 April gives (153 + 2) / 5 + 1 - 1 = 31, the days of March.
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

bool validDate(int64_t year, int month, int day)
{
	// The month is tested first because daysInMonth indexes its table with it.
	return month >= 1 && month <= 12 && day >= 1 &&
	       unsigned(day) <= daysInMonth(year, unsigned(month));
}

int64_t mjdFromCivil(int64_t year, unsigned month, unsigned day)
{
	return daysFromCivil(year, month, day) + kMjdOfUnixEpoch;
}

void civilFromMjd(int64_t mjd, int *year, int *month, int *day)
{
	int64_t y;
	unsigned m, d;
	civilFromDays(mjd - kMjdOfUnixEpoch, &y, &m, &d);
	*year = int(y), *month = int(m), *day = int(d);
}

int weekdayOfMjd(int64_t mjd)
{
	// The second modulo keeps negative days in range: -3 gives -1, then 6. Monday is 0.
	return int(((mjd + 2) % 7 + 7) % 7);
}

} // namespace sim
