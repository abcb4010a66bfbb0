/*
 * Unpacks a dword of day number, hour and minute and prints it in one of six layouts into a shared
 * static buffer.
 */
#include <stdio.h>

#include "wyvex_private.h"

static char sTimeStamp[25];

static void Format(const char *format, ...)
{
	va_list args;

	va_start(args, format);
	vsnprintf(sTimeStamp, sizeof(sTimeStamp), format, args);
	va_end(args);
}

/* Each call overwrites the text of the one before. */
char *TimeFormat(dword time, byte seconds, int format)
{
	word mjd = (word)(time >> 16), year = 0;
	// A low word of 0x0E1E gives 14:30.
	int hour = (time >> 8) & 0xFF, minute = time & 0xFF;
	byte month = 0, day = 0, weekday;

	// Day number 0 skips the conversion, so date layouts print zeros, such as 0000-00-00.
	if (mjd)
		TAP_ExtractMjd(mjd, &year, &month, &day, &weekday);
	switch (format) {
	case 1:
		Format("%02d:%02d", hour, minute);
		break;
	case 2:
		Format("%02d:%02d:%02d", hour, minute, seconds);
		break;
	case 3:
		// The width is a minimum: year 2026 still prints four digits.
		Format("%02d-%02d-%02d", year, month, day);
		break;
	case 4:
		Format("%04d-%02d-%02d %02d:%02d", year, month, day, hour, minute);
		break;
	case 5:
		Format("%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, seconds);
		break;
	case 6:
		Format("%04d%02d%02d_%02d%02d", year, month, day, hour, minute);
		break;
	default:
		sTimeStamp[0] = '\0';
	}
	return sTimeStamp;
}
