#include "wyvex_private.h"

/* The first such weekday on or after the 1st, moved on by ordinal - 1 weeks;
 * an ordinal that runs into the next month (a fifth weekday the month does
 * not have) means the last one. Days count modulo 2^16 like the MJD. */
dword DST_GetNextTransition(byte ordinal, byte weekday, byte month, byte hour, byte minute,
                            word year)
{
	word first, day, y;
	byte m, d, firstWeekday, wd;

	first = TAP_MakeMjd(year, month, 1);
	TAP_ExtractMjd(first, &y, &m, &d, &firstWeekday);
	day = (word)(first + weekday - firstWeekday + 7 * ordinal - 7);
	if (weekday < firstWeekday)
		day = (word)(day + 7);
	TAP_ExtractMjd(day, &y, &m, &d, &wd);
	if (m != month)
		day = (word)(day - 7);
	return ((dword)day << 16) | ((dword)hour << 8) | minute;
}
