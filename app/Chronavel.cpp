/* Chronavel entry points and the event state machine. */
#include "chronavel.h"

int32_t State = 0;
int ruleUnread = 0;

/* One line of the rule menu. Editable lines step their rule field between lo
 * and hi and show it either through a name table or as a two-digit text. */
typedef struct MenuLine {
	dword labelId;
	const char *label;
	byte *field;
	char (*names)[NAME_SLOT];
	char *text;
	int lo, hi;
} MenuLine;

static const MenuLine Lines[14] = {
        {28, "DST Rule", &currentMode, setMode, 0, 0, 2},
        {31, "Current Time Zone", 0, 0, fwDSTZone, 0, 0},
        {29, "Next DST Start", 0, 0, dstStartString, 0, 0},
        {42, "Ordinal", &currentStartOrd, setOrdinal, 0, 1, 5},
        {43, "Weekday", &currentStartDay, setDay, 0, 0, 6},
        {44, "Month", &currentStartMonth, setMonth, 0, 1, 12},
        {45, "Hour", &currentStartHour, 0, dstStartHourString, 0, 23},
        {46, "Minute", &currentStartMin, 0, dstStartMinString, 0, 59},
        {30, "Next DST End", 0, 0, dstEndString, 0, 0},
        {42, "Ordinal", &currentEndOrd, setOrdinal, 0, 1, 5},
        {43, "Weekday", &currentEndDay, setDay, 0, 0, 6},
        {44, "Month", &currentEndMonth, setMonth, 0, 1, 12},
        {45, "Hour", &currentEndHour, 0, dstEndHourString, 0, 23},
        {46, "Minute", &currentEndMin, 0, dstEndMinString, 0, 59},
};

#define LINE_COUNT ((int)(sizeof(Lines) / sizeof(Lines[0])))
#define LINE_START 2
#define LINE_END 8

extern "C" int TAP_Main(void)
{
	getFirmwareDST();
	loadLanguageStrings();
	/* The zone line's words (texts 39 to 41) are the receiver's language's
	 * only once the language file is loaded. */
	formatFirmwareDST();
	ruleUnread = !loadINISettings();
	updateTransitionStrings();
	KeyTranslate(1, TAP_EventHandler);
	return 1;
}

static void buildMenu(void)
{
	const MenuLine *line;
	int i;

	OSDMenuInitialize(1, 1, 1, APP_NAME, LangGetStringDefault(0, PROGRAM_DESCRIPTION));
	for (i = 0; i < LINE_COUNT; i++) {
		line = &Lines[i];
		if (line->field)
			OSDMenuItemAdd(LangGetStringDefault(line->labelId, line->label),
			               line->names ? line->names[*line->field] : line->text, 1, 1,
			               *line->field);
		else
			OSDMenuItemAdd(LangGetStringDefault(line->labelId, line->label), line->text,
			               0, 0, 0);
	}
	OSDMenuButtonAdd(2, 17, LangGetStringDefault(32, "Exit"));
	OSDMenuButtonAdd(2, 21, " /");
	OSDMenuButtonAdd(2, 38, LangGetStringDefault(33, "Save"));
	OSDMenuButtonAdd(2, 37, LangGetStringDefault(34, "Reload"));
	OSDMenuUpdate(0);
}

/* A question that could not be shown has no answer: the preselected Yes must
 * not count as one, so the menu stays as it is. */
static int askQuestion(dword textId, const char *text)
{
	OSDMenuMessageBoxInitialize(APP_NAME, LangGetStringDefault(textId, text));
	OSDMenuMessageBoxButtonAdd(LangGetStringDefault(35, "Yes"));
	OSDMenuMessageBoxButtonAdd(LangGetStringDefault(36, "No"));
	OSDMenuMessageBoxButtonSelect(0);
	OSDMenuMessageBoxShow();
	if (OSDMenuMessageBoxIsVisible())
		return 1;
	LogEntryWyvexPrintf(0, "Chronavel: could not show the question \"%s\"", text);
	return 0;
}

/* Steps the field of the line under the cursor, wrapping at both ends of its
 * range, and shows the new value and both transition dates at once. */
static void editLine(int step)
{
	int current = OSDMenuGetCurrentItem();
	const MenuLine *line;
	const char *text;
	int v;

	if (current < 0 || current >= LINE_COUNT || !Lines[current].field)
		return;
	line = &Lines[current];
	v = OSDMenuItemGetID(current) + step;
	if (v < line->lo)
		v = line->hi;
	else if (v > line->hi)
		v = line->lo;

	if (line->names) {
		text = line->names[v];
	} else {
		TAP_SPrint(line->text, "%02d", v);
		text = line->text;
	}
	OSDMenuItemModifyValue(current, text);
	*line->field = (byte)v;
	updateTransitionStrings();
	OSDMenuItemModifyValue(LINE_START, dstStartString);
	OSDMenuItemModifyValue(LINE_END, dstEndString);
	OSDMenuItemModifyID(current, v);
	OSDMenuUpdate(0);
}

/* Reload: the menu is built anew from the file on the next event. */
static void readRuleAgain(void)
{
	ruleUnread = !loadINISettings();
	updateTransitionStrings();
	OSDMenuDestroy();
	State = 0;
}

/* A DST.ini that is there but could not be read is never shown as if it
 * held the built-in rule: the menu asks to read it again. */
static void showMenu(void)
{
	buildMenu();
	State = 1;
	if (ruleUnread && askQuestion(63, "DST.ini could not be read. Try again?"))
		State = 5;
}

static dword menuEvent(word event, dword key)
{
	if (event != EVT_KEY)
		return key;
	switch (key) {
	case RKEY_Exit:
		if (askQuestion(37, "Exit Chronavel?"))
			State = 2;
		break;
	case RKEY_Record:
	case RKEY_Green:
		if (askQuestion(38, "Save DST Configuration?"))
			State = 3;
		break;
	case RKEY_Recall:
		readRuleAgain();
		break;
	case RKEY_Right:
		editLine(1);
		break;
	case RKEY_Left:
		editLine(-1);
		break;
	}
	return 0;
}

/* A save that failed leaves the menu with the edits and asks again: Yes
 * tries once more, No goes back to the menu, from where Exit leaves. */
static dword questionEvent(dword param1)
{
	if (OSDMenuMessageBoxIsVisible())
		return param1;
	if (OSDMenuMessageBoxLastButton() != 0) {
		State = 1;
		return param1;
	}
	if (State == 5) {
		readRuleAgain();
		return param1;
	}
	if (State == 3 && !saveINISettings()) {
		if (!askQuestion(47, "Saving failed. Try again?"))
			State = 1;
		return param1;
	}
	OSDMenuDestroy();
	State = 4;
	return param1;
}

/* What start-up kept for the program's life goes back to the host before the
 * program ends. */
static void leave(void)
{
	LangUnloadStrings();
	UnloadFirmwareDat();
	TAP_Exit();
}

extern "C" dword TAP_EventHandler(word event, dword param1, dword param2)
{
	OSDMenuEvent(&event, &param1, &param2);
	switch (State) {
	case 0:
		showMenu();
		return param1;
	case 1:
		return menuEvent(event, param1);
	case 2:
	case 3:
	case 5:
		return questionEvent(param1);
	case 4:
		leave();
		return param1;
	}
	return param1;
}
