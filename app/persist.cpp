/* DST.ini: the rule's one stored form. */
#include <string.h>

#include "chronavel.h"
/* The engine's open text, to tell where a key was matched (the layer's own
 * header: no plug-in of others needs it). */
#include "wyvex_private.h"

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

/* The fields of a rule in their stored order, each with its range. */
static const byte RuleLowest[5] = {1, 0, 1, 0, 0};
static const byte RuleHighest[5] = {5, 6, 12, 23, 59};

static void boundRule(byte *ord, byte *day, byte *month, byte *hour, byte *min)
{
	byte *const fields[5] = {ord, day, month, hour, min};
	int i;

	for (i = 0; i < 5; i++)
		bound(fields[i], RuleHighest[i]);
}

static void applyBounds(void)
{
	bound(&currentMode, 2);
	boundRule(&currentStartOrd, &currentStartDay, &currentStartMonth, &currentStartHour,
	          &currentStartMin);
	boundRule(&currentEndOrd, &currentEndDay, &currentEndMonth, &currentEndHour,
	          &currentEndMin);
}

/* Parsing stops at the first mismatch: the fields after it keep their
 * working defaults. */
static void readRule(const char *key, const char *defaultText, char *text, byte *ord, byte *day,
                     byte *month, byte *hour, byte *min)
{
	INIGetString(key, text, defaultText, RULE_TEXT - 1);
	libcSscanf(text, RULE_READ, ord, day, month, hour, min);
}

/* 0 when the word names no mode: Firmware is used then. */
static int readMode(char *text)
{
	char word[RULE_TEXT];

	INIGetString("DefaultRule", text, "Firmware", RULE_TEXT - 1);
	strcpy(word, text);
	LowerCase(word);
	if (!strcmp(word, "europe"))
		currentMode = 1;
	/* The menu calls Manual User Defined. Chronavel never writes that
	 * word, so a file holding it was written by hand and means Manual. */
	else if (!strcmp(word, "manual") || !strcmp(word, "user defined"))
		currentMode = 2;
	else
		return !strcmp(word, "firmware");
	return 1;
}

static const char RuleSeparators[5] = {',', ',', ',', ':', '\0'};

static int isBlank(char c)
{
	return c == ' ' || (c >= '\t' && c <= '\r');
}

/* Reads a rule text the way the parse does (blanks before a number skipped,
 * a sign allowed, hour and minute two characters at most) to tell what it
 * holds: 0 the five fields alone, each in its range; 1 not the five fields
 * alone; 2 a field outside its range. */
static int ruleFault(const char *s)
{
	int i, width, negative, outside = 0;
	dword v;

	for (i = 0; i < 5; i++) {
		while (isBlank(*s))
			s++;
		width = i < 3 ? RULE_TEXT : 2;
		negative = *s == '-';
		if (*s == '-' || *s == '+') {
			s++;
			width--;
		}
		if (width <= 0 || *s < '0' || *s > '9')
			return 1;
		for (v = 0; width > 0 && *s >= '0' && *s <= '9'; s++, width--)
			if (v < 1000)
				v = v * 10 + (dword)(*s - '0');
		if ((negative && v) || v < RuleLowest[i] || v > RuleHighest[i])
			outside = 1;
		if (i < 4 && *s++ != RuleSeparators[i])
			return 1;
	}
	while (isBlank(*s))
		s++;
	if (*s)
		return 1;
	return outside ? 2 : 0;
}

static void reportRule(const char *key, const char *text, byte ord, byte day, byte month, byte hour,
                       byte min)
{
	char used[RULE_TEXT];
	int fault = ruleFault(text);

	if (!fault)
		return;
	TAP_SPrint(used, RULE_WRITE, ord, day, month, hour, min);
	if (fault == 1)
		LogEntryWyvexPrintf(
		        0, "DST.ini: %s \"%s\" is not ordinal,weekday,month,hh:mm; %s is used", key,
		        text, used);
	else
		LogEntryWyvexPrintf(0, "DST.ini: %s \"%s\" has a field out of range; %s is used",
		                    key, text, used);
}

/* The line of the open text that holds at, for the log (cut to fit). */
static void lineAround(const char *at, char *line, int size)
{
	const char *begin = at, *end = at;
	int n;

	while (begin > INIBuffer && begin[-1] != '\r' && begin[-1] != '\n')
		begin--;
	while (*end && *end != '\r' && *end != '\n')
		end++;
	n = (int)(end - begin) < size - 1 ? (int)(end - begin) : size - 1;
	memcpy(line, begin, (size_t)n);
	line[n] = '\0';
}

/* The engine matches a key anywhere in the text, as other readers of the
 * file do, so a key inside a comment or a value can be the one read and the
 * one a save changes: the log names each such match with its line. */
static void reportMatch(const char *key)
{
	char search[INI_KEY_MAX + 2], line[RULE_TEXT * 2];
	char *start, *end;

	INIMakeSearchText(search, key);
	INIFindStartEnd(search, &start, &end, BufferSize);
	if (!start || start == INIBuffer || start[-1] == '\r' || start[-1] == '\n')
		return;
	lineAround(start, line, sizeof(line));
	LogEntryWyvexPrintf(0, "DST.ini: %s is read from inside the line \"%s\"", key, line);
}

static int sameLetters(const char *text, const char *key, size_t n)
{
	size_t i;
	char a, b;

	for (i = 0; i < n; i++) {
		a = text[i] >= 'A' && text[i] <= 'Z' ? (char)(text[i] + 32) : text[i];
		b = key[i] >= 'A' && key[i] <= 'Z' ? (char)(key[i] + 32) : key[i];
		if (a != b)
			return 0;
	}
	return 1;
}

/* A line that names a key with blanks before its "=" is not that key: the
 * value is not read, and a save adds a line of its own. The log says so. */
static void reportBlanks(const char *key)
{
	char line[RULE_TEXT * 2];
	const char *p, *q;
	size_t n = strlen(key);

	for (p = INIBuffer; *p; p++) {
		if (p != INIBuffer && p[-1] != '\r' && p[-1] != '\n')
			continue;
		for (q = p; *q == ' ' || *q == '\t'; q++)
			;
		if (!sameLetters(q, key, n) || (q[n] != ' ' && q[n] != '\t'))
			continue;
		for (q += n; *q == ' ' || *q == '\t'; q++)
			;
		if (*q != '=')
			continue;
		lineAround(p, line, sizeof(line));
		LogEntryWyvexPrintf(0,
		                    "DST.ini: \"%s\" is not read as %s: no blank may stand before "
		                    "its \"=\"",
		                    line, key);
	}
}

static const char *const RuleKeys[3] = {"DefaultRule", "DSTStartRule", "DSTEndRule"};

/* 1 when the rule came from the file (or there is none); 0 when DST.ini is
 * there but could not be read: the built-in rule is shown then, and the
 * menu asks to try again. */
int loadINISettings(void)
{
	char mode[RULE_TEXT], start[RULE_TEXT], end[RULE_TEXT];
	int r, found, i, modeKnown = 1;
	int32_t dirMark;

	setDefaults();
	dirMark = HDD_TAP_PushDirMark();
	HDD_ChangeDir(SETTINGS_FOLDER);
	/* No application name: a copy in the application's own folder is not
	 * the rule file. */
	r = INIOpenFile(DST_FILE, "");
	found = r >= INILOCATION_AtCurrentDir;
	if (found) {
		readRule("DSTStartRule", START_DEFAULT, start, &currentStartOrd, &currentStartDay,
		         &currentStartMonth, &currentStartHour, &currentStartMin);
		readRule("DSTEndRule", END_DEFAULT, end, &currentEndOrd, &currentEndDay,
		         &currentEndMonth, &currentEndHour, &currentEndMin);
		modeKnown = readMode(mode);
		for (i = 0; i < 3; i++) {
			reportMatch(RuleKeys[i]);
			reportBlanks(RuleKeys[i]);
		}
	}
	INICloseFile();
	HDD_TAP_PopDirMark(dirMark);
	applyBounds();
	/* What the owner wrote and what is used instead, once the bounds are
	 * applied: the log names what the menu then shows. */
	if (found) {
		if (!modeKnown)
			LogEntryWyvexPrintf(
			        0,
			        "DST.ini: DefaultRule \"%s\" is not Firmware, Europe or "
			        "Manual; Firmware is used",
			        mode);
		reportRule("DSTStartRule", start, currentStartOrd, currentStartDay,
		           currentStartMonth, currentStartHour, currentStartMin);
		reportRule("DSTEndRule", end, currentEndOrd, currentEndDay, currentEndMonth,
		           currentEndHour, currentEndMin);
	}
	return r != INILOCATION_None;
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

/* The file's other lines and comments go back into the saved file, so the
 * file is read again first: when it cannot be read (the open logs why),
 * writing would drop them or put a rule over one never read, so the old
 * file is kept as it is. A set the engine had to drop (no memory for the
 * changed text) would write only part of the rule: the old file stays then
 * too. The save writes where the next load looks first: the search may
 * leave the folder where it found the base text when the firmware cannot
 * tell the starting folder, so the settings folder is entered again. 1 when
 * saved. */
int saveINISettings(void)
{
	int inSettings, opened, ok;
	int32_t dirMark;

	dirMark = HDD_TAP_PushDirMark();
	inSettings = HDD_ChangeDir(SETTINGS_FOLDER);
	opened = INIOpenFile(DST_FILE, APP_NAME) != INILOCATION_None;
	ok = opened && INISetString("DefaultRule", modeWord()) &&
	     writeRule("DSTStartRule", currentStartOrd, currentStartDay, currentStartMonth,
	               currentStartHour, currentStartMin) &&
	     writeRule("DSTEndRule", currentEndOrd, currentEndDay, currentEndMonth, currentEndHour,
	               currentEndMin);
	if (ok) {
		if (inSettings)
			HDD_ChangeDir(SETTINGS_FOLDER);
		ok = INISaveFile(DST_FILE, INILOCATION_AtCurrentDir, NULL);
	} else if (opened) {
		LogEntryWyvexPrintf(0, "Chronavel: %s cannot be changed; not saved", DST_FILE);
	}
	INICloseFile();
	HDD_TAP_PopDirMark(dirMark);
	return ok;
}
