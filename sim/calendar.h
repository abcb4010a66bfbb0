// The calendar arithmetic of the simulated receiver, for the host's clock,
// tapsim, the web page and the bench: proleptic Gregorian dates, days since
// 1970-01-01 and Modified Julian Dates (day 0 is 1858-11-17). Plain
// functions, no state; years may be negative.
#pragma once

#include <cstdint>

namespace sim
{

// Days from MJD day 0 to 1970-01-01.
constexpr int64_t kMjdOfUnixEpoch = 40587;

// Days since 1970-01-01 of a date whose month is 1 to 12 (the day may run
// past the month's end: 31 February is 3 March).
int64_t daysFromCivil(int64_t year, unsigned month, unsigned day);
// The date of a day counted from 1970-01-01.
void civilFromDays(int64_t days, int64_t *year, unsigned *month, unsigned *day);

bool leapYear(int64_t year);
// Days of a month 1 to 12.
unsigned daysInMonth(int64_t year, unsigned month);
// True when the date exists.
bool validDate(int64_t year, int month, int day);

// The full (not 16-bit) MJD of a date, and back.
int64_t mjdFromCivil(int64_t year, unsigned month, unsigned day);
void civilFromMjd(int64_t mjd, int *year, int *month, int *day);
// 0 Monday .. 6 Sunday (MJD day 0 was a Wednesday).
int weekdayOfMjd(int64_t mjd);

} // namespace sim
