/* Toggles: five switches kept in Toggles.ini. Left, Right or OK flips the one
 * under the cursor; a line of its own under the buttons counts the switches
 * that are on and stays through every repaint of the menu; Record asks before
 * it saves, Exit before it leaves. */
#include "tapheader.h"
#include "wyvex.h"

TAP_PLUGIN_HEADER(WYVEX_PROGRAM_NAME, WYVEX_DESCRIPTION, "The Wyvex developers", 0x54474C53);

#define APP_NAME "Toggles"
#define LNG_FILE "Toggles.lng"
#define INI_FILE "Toggles.ini"
#define SWITCHES 5

/* Text numbers of Toggles.lng, with the English text used without it. */
enum {
	TXT_TITLE,
	TXT_SUBTITLE,
	TXT_SWITCH, /* five names, TXT_SWITCH to TXT_SWITCH + 4 */
	TXT_ON = TXT_SWITCH + SWITCHES,
	TXT_OFF,
	TXT_EXIT,
	TXT_SAVE,
	TXT_ASK_SAVE,
	TXT_ASK_EXIT,
	TXT_YES,
	TXT_NO,
	TXT_SUMMARY,
	TXT_COUNT
};

static const char *const Defaults[TXT_COUNT] = {"Toggles",
                                                "Five switches",
                                                "Subtitles",
                                                "Audio description",
                                                "Teletext",
                                                "Reminders",
                                                "Sleep timer",
                                                "On",
                                                "Off",
                                                "Exit",
                                                "Save",
                                                "Save the switches?",
                                                "Leave without saving?",
                                                "Yes",
                                                "No",
                                                "%d of 5 switches on"};

/* The INI keys stay English whatever the language. */
static const char *const Keys[SWITCHES] = {"Subtitles", "AudioDescription", "Teletext", "Reminders",
                                           "SleepTimer"};

enum { NO_MENU, IN_MENU, ASK_EXIT, ASK_SAVE, LEAVING };

static int State = NO_MENU;
static int Switch[SWITCHES];

static const char *text(int number)
{
	return LangGetStringDefault((dword)number, Defaults[number]);
}

static void loadSwitches(void)
{
	char value[8];
	int i;
	int32_t dirMark;

	dirMark = HDD_TAP_PushDirMark();
	if (INIOpenFile(INI_FILE, APP_NAME) != INILOCATION_None)
		for (i = 0; i < SWITCHES; i++) {
			INIGetString(Keys[i], value, "0", sizeof(value) - 1);
			Switch[i] = value[0] == '1';
		}
	INICloseFile();
	HDD_TAP_PopDirMark(dirMark);
}

static int saveSwitches(void)
{
	int i, saved;
	int32_t dirMark;

	dirMark = HDD_TAP_PushDirMark();
	saved = INIOpenFile(INI_FILE, APP_NAME) != INILOCATION_None;
	for (i = 0; saved && i < SWITCHES; i++)
		saved = INISetString(Keys[i], Switch[i] ? "1" : "0");
	saved = saved && INISaveFile(INI_FILE, INILOCATION_AtSettings, APP_NAME);
	INICloseFile();
	HDD_TAP_PopDirMark(dirMark);
	LogEntryWyvexPrintf(0, "Toggles: %s %s", saved ? "saved" : "could not save", INI_FILE);
	return saved;
}

/* The menu repaints itself from its background on every cursor key: drawn
 * from the paint callback, the count is painted again each time. */
static void paintSummary(word region)
{
	char line[64];
	int i, on = 0;

	for (i = 0; i < SWITCHES; i++)
		on += Switch[i];
	TAP_SPrint(line, text(TXT_SUMMARY), on);
	OSDMenuPutS(region, 55, 540, 665, line, 0xFFE89211, 14, FIT_ELLIPSIS, ALIGN_LEFT);
}

static void buildMenu(void)
{
	int i;

	OSDMenuInitialize(1, 0, 1, text(TXT_TITLE), text(TXT_SUBTITLE));
	for (i = 0; i < SWITCHES; i++)
		OSDMenuItemAdd(text(TXT_SWITCH + i), text(Switch[i] ? TXT_ON : TXT_OFF), 1, 1,
		               Switch[i]);
	OSDMenuButtonAdd(2, WYVEX_ICON_EXIT, text(TXT_EXIT));
	OSDMenuButtonAdd(2, WYVEX_ICON_RECORD, text(TXT_SAVE));
	OSDMenuSetPaintCallback(paintSummary);
	OSDMenuUpdate(0);
}

static void flip(void)
{
	int i = OSDMenuGetCurrentItem();

	Switch[i] = !Switch[i];
	OSDMenuItemModifyValue(i, text(Switch[i] ? TXT_ON : TXT_OFF));
	OSDMenuItemModifyID(i, Switch[i]);
	OSDMenuUpdate(0);
}

static void ask(int question, int nextState)
{
	OSDMenuMessageBoxInitialize(text(TXT_TITLE), text(question));
	OSDMenuMessageBoxButtonAdd(text(TXT_YES));
	OSDMenuMessageBoxButtonAdd(text(TXT_NO));
	OSDMenuMessageBoxButtonSelect(0);
	OSDMenuMessageBoxShow();
	State = nextState;
}

static dword menuEvent(word event, dword key)
{
	if (event != EVT_KEY)
		return key;
	switch (key) {
	case RKEY_Left:
	case RKEY_Right:
	case RKEY_Ok:
		flip();
		break;
	case RKEY_Record:
	case RKEY_Green:
		ask(TXT_ASK_SAVE, ASK_SAVE);
		break;
	case RKEY_Exit:
		ask(TXT_ASK_EXIT, ASK_EXIT);
		break;
	default:
		return key;
	}
	return 0;
}

/* Once the question is gone, its last button is the answer (0 = Yes). */
static dword questionEvent(dword key)
{
	if (OSDMenuMessageBoxIsVisible())
		return key;
	if (OSDMenuMessageBoxLastButton() != 0) {
		State = IN_MENU;
		return key;
	}
	if (State == ASK_SAVE)
		saveSwitches();
	OSDMenuSetPaintCallback(0);
	OSDMenuDestroy();
	State = LEAVING;
	return key;
}

extern "C" int TAP_Main(void)
{
	LangLoadStrings(LNG_FILE, TXT_COUNT, 0, APP_NAME);
	loadSwitches();
	/* Green saves: on a receiver with the other remote (type 2) it sends
	 * another code, which the layer's key hook turns back into Green. */
	KeyTranslate(1, TAP_EventHandler);
	return 1;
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
		/* KeyTranslate read the model table, which stays loaded until
		 * UnloadFirmwareDat. */
		UnloadFirmwareDat();
		TAP_Exit();
		return param1;
	}
	return param1;
}
