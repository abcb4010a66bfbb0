/* DST.ini: the rule's one stored form. */
#include <string.h>

#include "chronavel.h"

/* The receiver's C library exports the plain sscanf; the C++ headers of the
 * build machine would bind calls to a versioned name the receiver lacks. */
extern "C" int libcSscanf(const char *text, const char *format, ...) __asm__("sscanf");

#define RULE_TEXT 64
#define START_DEFAULT "1,6,10,02:00"
#define END_DEFAULT "1,6,4,03:00"
#define RULE_READ "%hhu,%hhu,%hhu,%02hhu:%02hhu"
#define RULE_WRITE "%d,%d,%d,%02d:%02d"

static void setDefaults(void)
{
	currentMode = 0;
	currentStartOrd = 1;
	currentStartDay = 6;
	currentStartMonth = 10;
	currentStartHour = 2;
	currentStartMin = 0;
	currentEndOrd = 1;
	currentEndDay = 6;
	currentEndMonth = 4;
	currentEndHour = 3;
	currentEndMin = 0;
}

static void bound(byte *field, byte highest)
{
	if (*field > highest)
		*field = highest;
}

static void applyBounds(void)
{
	bound(&currentMode, 2);
	bound(&currentStartOrd, 5);
	bound(&currentStartDay, 6);
	bound(&currentStartMonth, 12);
	bound(&currentStartHour, 23);
	bound(&currentStartMin, 59);
	bound(&currentEndOrd, 5);
	bound(&currentEndDay, 6);
	bound(&currentEndMonth, 12);
	bound(&currentEndHour, 23);
	bound(&currentEndMin, 59);
}

/* Parsing stops at the first mismatch: the fields after it keep their
 * working defaults. */
static void readRule(const char *key, const char *defaultText, byte *ord, byte *day, byte *month,
                     byte *hour, byte *min)
{
	char text[RULE_TEXT];

	INIGetString(key, text, defaultText, RULE_TEXT - 1);
	libcSscanf(text, RULE_READ, ord, day, month, hour, min);
}

static void readMode(void)
{
	char text[RULE_TEXT];

	INIGetString("DefaultRule", text, "Firmware", RULE_TEXT - 1);
	LowerCase(text);
	if (!strcmp(text, "europe"))
		currentMode = 1;
	else if (!strcmp(text, "manual"))
		currentMode = 2;
}

void loadINISettings(void)
{
	setDefaults();
	HDD_TAP_PushDir();
	HDD_ChangeDir(SETTINGS_FOLDER);
	/* No application name: a copy in the application's own folder is not
	 * the rule file. */
	if (INIOpenFile(DST_FILE, "") >= INILOCATION_AtCurrentDir) {
		readRule("DSTStartRule", START_DEFAULT, &currentStartOrd, &currentStartDay,
		         &currentStartMonth, &currentStartHour, &currentStartMin);
		readRule("DSTEndRule", END_DEFAULT, &currentEndOrd, &currentEndDay,
		         &currentEndMonth, &currentEndHour, &currentEndMin);
		readMode();
	}
	INICloseFile();
	HDD_TAP_PopDir();
	applyBounds();
}

static const char *modeWord(void)
{
	if (currentMode == 1)
		return "Europe";
	if (currentMode == 2)
		return "Manual";
	return "Firmware";
}

static int writeRule(const char *key, byte ord, byte day, byte month, byte hour, byte min)
{
	char text[RULE_TEXT];

	TAP_SPrint(text, RULE_WRITE, ord, day, month, hour, min);
	return INISetString(key, text);
}

/* The file's other lines and comments go back into the saved file; when the
 * existing file could not be read, writing would drop them, so the old file
 * is kept as it is. A set the engine had to drop (no memory for the changed
 * text) would write only part of the rule: the old file stays then too. The
 * save writes where the next load looks first: the search may leave the
 * folder where it found the base text when the firmware cannot tell the
 * starting folder, so the settings folder is entered again. 1 when saved. */
int saveINISettings(void)
{
	int inSettings, ok;

	HDD_TAP_PushDir();
	inSettings = HDD_ChangeDir(SETTINGS_FOLDER);
	ok = INIOpenFile(DST_FILE, APP_NAME) != INILOCATION_None &&
	     INISetString("DefaultRule", modeWord()) &&
	     writeRule("DSTStartRule", currentStartOrd, currentStartDay, currentStartMonth,
	               currentStartHour, currentStartMin) &&
	     writeRule("DSTEndRule", currentEndOrd, currentEndDay, currentEndMonth, currentEndHour,
	               currentEndMin);
	if (ok) {
		if (inSettings)
			HDD_ChangeDir(SETTINGS_FOLDER);
		ok = INISaveFile(DST_FILE, INILOCATION_AtCurrentDir, NULL);
	} else {
		LogEntryWyvexPrintf(0, "Chronavel: %s cannot be read or changed; not saved",
		                    DST_FILE);
	}
	INICloseFile();
	HDD_TAP_PopDir();
	return ok;
}
