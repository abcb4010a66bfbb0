/* The DST rule the user edits, the translated names it is shown with, and the
 * display texts of the firmware zone and the next two transitions. */
#include <string.h>

#include "chronavel.h"

byte currentMode = 0;
byte currentStartOrd = 1, currentStartDay = 0, currentStartMonth = 1, currentStartHour = 0,
     currentStartMin = 0;
byte currentEndOrd = 1, currentEndDay = 0, currentEndMonth = 1, currentEndHour = 0,
     currentEndMin = 0;

char setMode[3][NAME_SLOT];
char setOrdinal[6][NAME_SLOT];
char setDay[7][NAME_SLOT];
char setMonth[13][NAME_SLOT];
char setDateMonth[13][NAME_SLOT];
char dateMarks[3][NAME_SLOT];

char fwDSTZone[32];
char dstStartString[DATE_TEXT], dstEndString[DATE_TEXT];
char dstStartHourString[8], dstStartMinString[8], dstEndHourString[8], dstEndMinString[8];

static const char *const ModeNames[3] = {"Firmware", "Europe", "User Defined"};
static const char *const OrdinalNames[5] = {"First", "Second", "Third", "Fourth", "Fifth/Last"};
// Weekday 0 is Monday, so the default rule's 6 is Sunday.
static const char *const DayNames[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
static const char *const MonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

/* Appends as many whole characters of text as fit into the buffer of size
 * bytes with its NUL: a translation longer than its slot is cut, but never in
 * the middle of a UTF-8 sequence. */
static void appendText(char *buffer, dword size, const char *text)
{
	dword used = (dword)strlen(buffer);
	byte n;

	for (; *text; text += n) {
		isUTF8Char(text, &n);
		// The >= keeps one byte for the NUL: with size 32 and 30 bytes used, a one-byte character
		// still fits, a two-byte one ends the loop.
		if (used + n >= size)
			break;
		memcpy(buffer + used, text, n);
		used += n;
	}
	buffer[used] = '\0';
}

static void copyText(char *buffer, dword size, const char *text)
{
	// appendText finds its starting point with strlen, so the buffer must hold a terminated string
	// first.
	buffer[0] = '\0';
	appendText(buffer, size, text);
}

static void fillNames(char (*slots)[NAME_SLOT], dword firstId, const char *const *defaults,
                      int count)
{
	int i;

	for (i = 0; i < count; i++)
		copyText(slots[i], NAME_SLOT,
		         LangGetStringDefault(firstId + i, defaults ? defaults[i] : ""));
}

/* Where a language writes a month in a date otherwise than alone (a
 * genitive, an abbreviation's dot), the Month field has texts of its own;
 * without them it shows the date's forms. */
static void fillMonthField(void)
{
	int i;

	for (i = 1; i <= 12; i++)
		copyText(setMonth[i], NAME_SLOT, LangGetStringDefault(50 + i, setDateMonth[i]));
}

void loadLanguageStrings(void)
{
	LangLoadStrings(LNG_FILE, LANG_TEXT_COUNT, 0, APP_NAME);
	fillNames(setMode, 1, ModeNames, 3);
	fillNames(setOrdinal + 1, 4, OrdinalNames, 5);
	fillNames(setDay, 9, DayNames, 7);
	fillNames(setDateMonth + 1, 16, MonthNames, 12);
	fillMonthField();
	fillNames(dateMarks, 48, 0, 3);
}

/* The firmware's zone as start-up read it: the zone line is written once
 * more from it when the language file's words for it are loaded. */
static FlashTimeRecord firmwareZone;
static int firmwareZoneKnown = 0;

void formatFirmwareDST(void)
{
	int offset;

	if (!firmwareZoneKnown) {
		copyText(fwDSTZone, sizeof(fwDSTZone), LangGetStringDefault(41, "Unknown"));
		return;
	}
	offset = firmwareZone.utcOffset < 0 ? -firmwareZone.utcOffset : firmwareZone.utcOffset;
	TAP_SPrint(fwDSTZone, firmwareZone.utcOffset < 0 ? "UTC - %02d:%02d" : "UTC + %02d:%02d",
	           offset / 60, offset % 60);
	appendText(fwDSTZone, sizeof(fwDSTZone), ", DST=");
	appendText(fwDSTZone, sizeof(fwDSTZone),
	           firmwareZone.dstState == 3 ? LangGetStringDefault(40, "ON")
	                                      : LangGetStringDefault(39, "OFF"));
}

int getFirmwareDST(void)
{
	firmwareZoneKnown = FlashTimeGetInfo(&firmwareZone) ? 1 : 0;
	formatFirmwareDST();
	return firmwareZoneKnown;
}

/* The date line: day, month and year each followed by the language's mark
 * (empty unless its file gives one), then the time. The marks are copied as
 * text, never used as a format. */
static void formatDate(char *date, int day, int month, int year, int h, int m)
{
	char number[16];

	TAP_SPrint(date, "%d", day);
	appendText(date, DATE_TEXT, dateMarks[0]);
	appendText(date, DATE_TEXT, " ");
	appendText(date, DATE_TEXT, setDateMonth[month]);
	appendText(date, DATE_TEXT, dateMarks[1]);
	TAP_SPrint(number, " %d", year);
	appendText(date, DATE_TEXT, number);
	appendText(date, DATE_TEXT, dateMarks[2]);
	TAP_SPrint(number, " %02d:%02d", h, m);
	appendText(date, DATE_TEXT, number);
}

static void formatTransition(byte ordinal, byte weekday, byte month, byte hour, byte minute,
                             char *date, char *hourText, char *minuteText)
{
	dword t = DST_CalcTransition(ordinal, weekday, month, hour, minute);
	word year = 0;
	byte dateMonth = 0, day = 0, weekDay = 0;
	int h = (t >> 8) & 0xFF, m = t & 0xFF;

	TAP_ExtractMjd((word)(t >> 16), &year, &dateMonth, &day, &weekDay);
	if (dateMonth > 12)
		dateMonth = 0;
	formatDate(date, day, dateMonth, year, h, m);
	TAP_SPrint(hourText, "%02d", h);
	TAP_SPrint(minuteText, "%02d", m);
}

// Call it after each change to the rule fields, and after loadLanguageStrings, since the dates
// take their month names from setMonth.
void updateTransitionStrings(void)
{
	formatTransition(currentStartOrd, currentStartDay, currentStartMonth, currentStartHour,
	                 currentStartMin, dstStartString, dstStartHourString, dstStartMinString);
	formatTransition(currentEndOrd, currentEndDay, currentEndMonth, currentEndHour,
	                 currentEndMin, dstEndString, dstEndHourString, dstEndMinString);
}
