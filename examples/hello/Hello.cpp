/* Hello: a first plug-in on the Wyvex layer. It shows a menu whose lines come
 * from its language file, steps one number that it keeps in Hello.ini, asks
 * before it saves or leaves, and gives everything back when it ends. */
#include "tapheader.h"
#include "wyvex.h"

/* wyvex_add_plugin passes the program name and description, so that the
 * release check compares the file's records with the same texts. */
TAP_PLUGIN_HEADER(WYVEX_PROGRAM_NAME, WYVEX_DESCRIPTION, "The Wyvex developers", 0x48454C4F);

#define APP_NAME "Hello"
#define LNG_FILE "Hello.lng"
#define INI_FILE "Hello.ini"
#define COUNT_KEY "Count"
#define COUNT_LINE 0
#define COUNT_MAX 99

/* Text numbers of Hello.lng, with the English text used when the file or a
 * line of it is missing. */
enum {
	TXT_TITLE,
	TXT_GREETING_LABEL,
	TXT_GREETING,
	TXT_COUNT_LABEL,
	TXT_FILE_LABEL,
	TXT_EXIT,
	TXT_SAVE,
	TXT_ASK_SAVE,
	TXT_ASK_EXIT,
	TXT_YES,
	TXT_NO,
	TXT_COUNT
};

static const char *const Defaults[TXT_COUNT] = {"Hello",
                                                "Greeting",
                                                "Hello, receiver!",
                                                "Count",
                                                "Kept in",
                                                "Exit",
                                                "Save",
                                                "Save the count and leave?",
                                                "Leave without saving?",
                                                "Yes",
                                                "No"};

enum { NO_MENU, IN_MENU, ASK_EXIT, ASK_SAVE, LEAVING };

static int State = NO_MENU;
static int Count = 0;

static const char *text(int number)
{
	return LangGetStringDefault((dword)number, Defaults[number]);
}

static void loadCount(void)
{
	char value[16];
	const char *p;
	int32_t dirMark;

	Count = 0;
	dirMark = HDD_TAP_PushDirMark();
	if (INIOpenFile(INI_FILE, APP_NAME) >= INILOCATION_AtCurrentDir) {
		INIGetString(COUNT_KEY, value, "0", sizeof(value) - 1);
		for (p = value; *p >= '0' && *p <= '9' && Count <= COUNT_MAX; p++)
			Count = Count * 10 + (*p - '0');
		if (Count > COUNT_MAX)
			Count = COUNT_MAX;
	}
	INICloseFile();
	HDD_TAP_PopDirMark(dirMark);
}

static void saveCount(void)
{
	char value[16];
	int32_t dirMark;

	TAP_SPrint(value, "%d", Count);
	dirMark = HDD_TAP_PushDirMark();
	if (INIOpenFile(INI_FILE, APP_NAME) != INILOCATION_None && INISetString(COUNT_KEY, value) &&
	    INISaveFile(INI_FILE, INILOCATION_AtSettings, APP_NAME))
		LogEntryWyvexPrintf(0, "Hello: saved %s=%s in %s", COUNT_KEY, value, INI_FILE);
	INICloseFile();
	HDD_TAP_PopDirMark(dirMark);
}

extern "C" int TAP_Main(void)
{
	LangLoadStrings(LNG_FILE, TXT_COUNT, 0, APP_NAME);
	loadCount();
	return 1;
}

static void buildMenu(void)
{
	char value[16];

	TAP_SPrint(value, "%d", Count);
	OSDMenuInitialize(1, 0, 1, text(TXT_TITLE), WYVEX_DESCRIPTION);
	OSDMenuItemAdd(text(TXT_COUNT_LABEL), value, 1, 1, Count);
	OSDMenuItemAdd(text(TXT_GREETING_LABEL), text(TXT_GREETING), 0, 0, 0);
	OSDMenuItemAdd(text(TXT_FILE_LABEL), "/ProgramFiles/Settings/" INI_FILE, 0, 0, 0);
	OSDMenuButtonAdd(2, WYVEX_ICON_EXIT, text(TXT_EXIT));
	OSDMenuButtonAdd(2, WYVEX_ICON_RECORD, text(TXT_SAVE));
	OSDMenuUpdate(0);
}

static void stepCount(int step)
{
	char value[16];

	Count += step;
	if (Count < 0)
		Count = COUNT_MAX;
	else if (Count > COUNT_MAX)
		Count = 0;
	TAP_SPrint(value, "%d", Count);
	OSDMenuItemModifyValue(COUNT_LINE, value);
	OSDMenuItemModifyID(COUNT_LINE, Count);
	OSDMenuUpdate(0);
}

static void ask(int question)
{
	OSDMenuMessageBoxInitialize(text(TXT_TITLE), text(question));
	OSDMenuMessageBoxButtonAdd(text(TXT_YES));
	OSDMenuMessageBoxButtonAdd(text(TXT_NO));
	OSDMenuMessageBoxButtonSelect(0);
	OSDMenuMessageBoxShow();
}

static dword menuEvent(word event, dword key)
{
	if (event != EVT_KEY)
		return key;
	switch (key) {
	case RKEY_Exit:
		ask(TXT_ASK_EXIT);
		State = ASK_EXIT;
		break;
	case RKEY_Record:
	case RKEY_Green:
		ask(TXT_ASK_SAVE);
		State = ASK_SAVE;
		break;
	case RKEY_Right:
		stepCount(1);
		break;
	case RKEY_Left:
		stepCount(-1);
		break;
	}
	return 0;
}

/* The message box takes every key while it is shown; once it is gone its
 * last button is the answer (0 = Yes). */
static dword questionEvent(dword param1)
{
	if (OSDMenuMessageBoxIsVisible())
		return param1;
	if (OSDMenuMessageBoxLastButton() != 0) {
		State = IN_MENU;
		return param1;
	}
	OSDMenuDestroy();
	if (State == ASK_SAVE)
		saveCount();
	State = LEAVING;
	return param1;
}

extern "C" dword TAP_EventHandler(word event, dword param1, dword param2)
{
	OSDMenuEvent(&event, &param1, &param2);
	switch (State) {
	case NO_MENU:
		buildMenu();
		State = IN_MENU;
		return param1;
	case IN_MENU:
		return menuEvent(event, param1);
	case ASK_EXIT:
	case ASK_SAVE:
		return questionEvent(param1);
	case LEAVING:
		LangUnloadStrings();
		TAP_Exit();
		return param1;
	}
	return param1;
}
