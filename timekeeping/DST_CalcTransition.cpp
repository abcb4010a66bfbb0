#include "wyvex_private.h"

/* A rule whose month is already behind us starts looking next year; one that
 * has passed earlier in its month moves on a year too. A transition in the
 * current minute has not passed yet. */
dword DST_CalcTransition(byte ordinal, byte weekday, byte month, byte hour, byte minute)
{
	dword now, t;
	word year;
	byte m, d, wd;

	now = Now(NULL);
	TAP_ExtractMjd((word)(now >> 16), &year, &m, &d, &wd);
	if (month < m)
		year++;
	t = DST_GetNextTransition(ordinal, weekday, month, hour, minute, year);
	if (t < now)
		t = DST_GetNextTransition(ordinal, weekday, month, hour, minute, (word)(year + 1));
	return t;
}
