/*
 * Packs day number, hour and minute into one dword; seconds are optional.
 */
#include "wyvex_private.h"

dword Now(byte *seconds)
{
	word mjd = 0;
	byte hour = 0, minute = 0, second = 0;

	TAP_GetTime(&mjd, &hour, &minute, &second);
	if (seconds)
		*seconds = second;
	return ((dword)mjd << 16) | ((dword)hour << 8) | minute;
}
