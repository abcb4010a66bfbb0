/** @file wyvex.h
 * Wyvex: the plug-in utility layer under Chronavel, for any plug-in.
 *
 * Plain C-style code: global records, one function per source file, no
 * exceptions, no C++ runtime. What a plug-in calls and the globals it reads
 * are declared here; the layer's own parts are not, and may change in any
 * version. Functions return 1 for done, 0 for refused or failed (or the
 * small codes they name), or a pointer that is null on failure; a null
 * pointer argument makes a function do nothing. */
#ifndef WYVEX_H
#define WYVEX_H

/** The layer's version, which is also the SDK's: major.minor.patch. Within a major version the
 * declarations of this header stay as they are (a minor version may add to them and change the
 * layout of a record); any other change is a new major version. make test holds the header to the
 * list of the last release (sdk/api/). */
#define WYVEX_VERSION_MAJOR 2
#define WYVEX_VERSION_MINOR 0
#define WYVEX_VERSION_PATCH 0
#define WYVEX_VERSION "2.0.0"

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#include "firmware.h"
#include "tap.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- timekeeping: packed local time and DST transitions ---------------- */

/** The receiver's local time packed as MJD << 16 | hour << 8 | minute (packed times compare as
 * integers); the second goes to *seconds when seconds is not null. */
dword Now(byte *seconds);
/** The packed local time of a DST rule's moment in year: the ordinal (1-5, 5 = last) weekday (0 =
 * Monday) of month, at hour:minute. */
dword DST_GetNextTransition(byte ordinal, byte weekday, byte month, byte hour, byte minute,
                            word year);
/** The packed local time of the rule's first moment that is not earlier than now (this year or
 * next). */
dword DST_CalcTransition(byte ordinal, byte weekday, byte month, byte hour, byte minute);
/** A packed time as text in a shared buffer: format 1 "hh:mm", 2 "hh:mm:ss", 3 "yy-mm-dd", 4
 * "yyyy-mm-dd hh:mm", 5 with seconds, 6 "yyyymmdd_hhmm"; empty for others. */
char *TimeFormat(dword time, byte seconds, int format);

/* ---- timekeeping: firmware time-zone block ----------------------------- */

/** The firmware's time zone as FlashTimeGetInfo gives it: utcOffset in minutes east of UTC,
 * dstState 3 while DST is on; the other fields are kept as the firmware has them. */
typedef struct FlashTimeRecord {
	int16_t utcOffset;
	word unknown0;
	byte unknown1 : 3;
	byte unknown2 : 3;
	byte unknown3 : 1;
	byte unknown4 : 1;
	byte unknown5;
	byte dstState : 2;
	byte unknown6 : 6;
	byte unknown7;
} FlashTimeRecord;

/** Fills record from the firmware's time-setting block (UTC offset, DST state); 1 when filled, 0
 * when the block or the model is unknown. Reads the model table as GetSystemType does (free it
 * with UnloadFirmwareDat before TAP_Exit). */
int FlashTimeGetInfo(FlashTimeRecord *record);

/* ---- timekeeping: firmware symbol lookup ------------------------------- */

/** The address of a symbol of the running firmware (dlopen/dlsym), or null when it has none of that
 * name. */
void *TryResolve(const char *name);

/* ---- timekeeping: receiver model table --------------------------------- */

#define ST_TMSS 5
#define ST_TMST 6
#define ST_TMSC 7

#define FIRMWARE_DAT_MAGIC 0x12345678u
#define FIRMWARE_DAT_HEADER_SIZE 20
#define FIRMWARE_DAT_RECORD_SIZE 348
#define FIRMWARE_DAT_SYSID 0
#define FIRMWARE_DAT_SYSTEMTYPE 292
#define FIRMWARE_DAT_REMOTETYPE 320

/* Header fields by byte offset; records are read by offset too, since the
 * file's records are not aligned for every field. */
#define FIRMWARE_DAT_MAGIC_AT 0
#define FIRMWARE_DAT_FORMAT_AT 8
#define FIRMWARE_DAT_COUNT_AT 12

/** The receiver's model number: TAP_GetSystemId() & 0xFFFF. */
word GetSysID(void);
/** Loads the model table FirmwareTMS.dat (once) and gives its header, first record and end; 1 on
 * success, 0 otherwise; each pointer may be null. */
int LoadFirmwareDat(byte **header, byte **firstRecord, byte **afterLastRecord);
/** The system type (ST_TMSS, ST_TMST, ST_TMSC) of the receiver's model from the model table; 0 when
 * no record matches. The table stays loaded: call UnloadFirmwareDat before TAP_Exit. */
int GetSystemType(void);
/** Releases the in-memory model table (loading keeps it for the program's life). */
void UnloadFirmwareDat(void);

/* ---- timekeeping: remote key translation ------------------------------- */

/* The remote control of the receiver's model (1 or 2, from the model table), learnt by
 * KeyTranslate; 1 until then. */
extern int RemoteType;

/** With enable 1, puts the layer's key hook in front of handler in the firmware's TAP table, so
 * that every key of either remote type reaches handler as the key it is (remote type 2 sends other
 * codes for the coloured, page, volume and channel keys); with 0 takes it out. 1 when changed.
 * It reads the remote type from the model table, which stays loaded: call UnloadFirmwareDat before
 * TAP_Exit. */
int KeyTranslate(int enable, TapEventHandlerFn handler);

/* ---- settings: directory stack ----------------------------------------- */

/** Saves the current folder on the folder stack; 1 when saved, 0 when the stack is full or the
 * folder unknown. */
int HDD_TAP_PushDir(void);
/** Takes the top folder off the stack and changes to it; 0 when the stack was empty, else
 * HDD_ChangeDir's result. After a push that saved nothing it takes the caller's entry: a bracket
 * that does not test its push uses HDD_TAP_PushDirMark and HDD_TAP_PopDirMark. */
int HDD_TAP_PopDir(void);
/** Saves the current folder on the folder stack as HDD_TAP_PushDir does and gives the mark its
 * HDD_TAP_PopDirMark takes: the slot saved into, or -1 when nothing was saved (stack full, folder
 * unknown or too long). */
int32_t HDD_TAP_PushDirMark(void);
/** Undoes the push that gave mark and no other: changes back to the folder that push saved and
 * leaves the stack as it was before it. 0 when that push saved nothing or its entry is gone
 * already (nothing happens), else HDD_ChangeDir's result. */
int HDD_TAP_PopDirMark(int32_t mark);
/** Changes the current folder (absolute, or relative to the current one); 1 on success, 0 on
 * failure or a null path, whatever the host's own convention. */
int HDD_ChangeDir(const char *path);
/** Copies the plug-in's current folder (absolute, up to 199 characters and the terminator) into
 * buffer. Unlike the rest of the layer it returns 0 for done: 0 when the firmware's table of
 * running TAPs was reachable (the buffer then holds the folder, or is left as it was when buffer
 * is null or the firmware keeps no folder for the plug-in); -2 when the folder is too long for
 * the 200 bytes (the buffer is made empty rather than hold a cut path, which would name another
 * folder); -3 when the table or the running TAP's number cannot be found (the buffer, when not
 * null, is made empty). No other value. */
int HDD_TAP_GetCurrentDir(char *buffer);

/* ---- settings: INI engine ---------------------------------------------- */

enum {
	INILOCATION_None = 0,
	INILOCATION_NewFile = 1,
	INILOCATION_AtCurrentDir = 2,
	INILOCATION_AtAppName = 3,
	INILOCATION_AtSettings = 4,
	INILOCATION_AtProgramFiles = 5
};

/** Looks for a file in the current folder, /ProgramFiles, /ProgramFiles/Settings and its appName
 * folder; the location code where it is (INILOCATION_), or 0. Journals do not count: only
 * INIOpenFile can finish them. */
int INILocateFile(const char *fileName, const char *appName);
/** Reads an INI file into the engine's buffer, a save of it cut short finished first (a place also
 * holds the file when its journal does): its location code, 1 (new, empty buffer) when there is
 * none, 0 on failure. A file that is there but cannot be read now is a failure, logged with the
 * host call that failed, never a missing one. Leaves the current folder as it was. */
int INIOpenFile(const char *fileName, const char *appName);
/** Copies the value of key (or defaultValue) into value, at most maxLength bytes plus the
 * terminator; 1 when written, 0 for a null argument or maxLength 0. */
int INIGetString(const char *key, char *value, const char *defaultValue, dword maxLength);
/** Sets key to value in the open buffer, adding the line when the key is new; 1 when stored, 0
 * when there was no memory for the longer text. */
int INISetString(const char *key, const char *value);
/** Writes the open buffer to fileName at location (INILOCATION_AtCurrentDir, _AtAppName with
 * appName, _AtSettings, _AtProgramFiles), keeping the old file when the write fails; 1 when
 * written. The text goes first to a journal beside the file, fileName.new, which the next
 * INIOpenFile uses to finish or undo a save cut short; a file of that name that is not such a
 * journal is left alone and the save fails. A text that stopped at a NUL byte before the end of
 * its file is not saved: the bytes after it would be lost. */
int INISaveFile(const char *fileName, int location, const char *appName);
/** Releases the open INI buffer; nothing happens when none is open. */
void INICloseFile(void);
/* The longest key: longer ones are cut to it. */
#define INI_KEY_MAX 78

/* ---- settings: language strings ---------------------------------------- */

/** Loads count texts of the receiver's OSD language (or fallbackLanguage, -1 for none) from a
 * language file found like an INI file; the location code, or 0 when nothing was loaded. */
int LangLoadStrings(const char *fileName, dword count, int fallbackLanguage, const char *appName);
/** Releases the loaded texts. */
void LangUnloadStrings(void);
/** Text number of the loaded language file; the empty string when nothing is loaded or number is
 * out of range. */
const char *LangGetString(dword number);
/** The loaded text number when it is not empty, else defaultText (the empty string when that is
 * null). */
const char *LangGetStringDefault(dword number, const char *defaultText);
/** The two-letter language code of an OSD language number (0 = "en"); null for 20 and above. */
const char *iso639_1(dword languageIndex);

/* ---- osdmenu: artwork --------------------------------------------------- */

#define ARTWORK_ICON_COUNT 56

/* The key icons by number, for OSDMenuButtonAdd and OSDMenuGetIconPointer: the
 * layer's own pictures, 1 to 56 (SDK.md shows each). */
enum {
	WYVEX_ICON_0 = 1,
	WYVEX_ICON_1 = 2,
	WYVEX_ICON_2 = 3,
	WYVEX_ICON_3 = 4,
	WYVEX_ICON_4 = 5,
	WYVEX_ICON_5 = 6,
	WYVEX_ICON_6 = 7,
	WYVEX_ICON_7 = 8,
	WYVEX_ICON_8 = 9,
	WYVEX_ICON_9 = 10,
	WYVEX_ICON_AR = 11,
	WYVEX_ICON_AUDIO = 12,
	WYVEX_ICON_AUX = 13,
	WYVEX_ICON_BLUE = 14,
	WYVEX_ICON_CUT = 15,
	WYVEX_ICON_DOWN = 16,
	WYVEX_ICON_EXIT = 17,
	WYVEX_ICON_FAV = 18,
	WYVEX_ICON_FFWD = 19,
	WYVEX_ICON_FILELIST = 20,
	WYVEX_ICON_GREEN = 21,
	WYVEX_ICON_GUIDE = 22,
	WYVEX_ICON_INFO = 23,
	WYVEX_ICON_JUMPEND = 24,
	WYVEX_ICON_JUMPSTART = 25,
	WYVEX_ICON_LEFT = 26,
	WYVEX_ICON_LIST = 27,
	WYVEX_ICON_M = 28,
	WYVEX_ICON_MENU = 29,
	WYVEX_ICON_MUTE = 30,
	WYVEX_ICON_OK = 31,
	WYVEX_ICON_OPTION = 32,
	WYVEX_ICON_PAUSE = 33,
	WYVEX_ICON_PLAY = 34,
	WYVEX_ICON_PROGMINUS = 35,
	WYVEX_ICON_PROGPLUS = 36,
	WYVEX_ICON_RECALL = 37,
	WYVEX_ICON_RECORD = 38,
	WYVEX_ICON_RED = 39,
	WYVEX_ICON_RIGHT = 40,
	WYVEX_ICON_RWD = 41,
	WYVEX_ICON_SAT = 42,
	WYVEX_ICON_SELECT = 43,
	WYVEX_ICON_SLEEP = 44,
	WYVEX_ICON_STEP = 45,
	WYVEX_ICON_STOP = 46,
	WYVEX_ICON_SUBTITLE = 47,
	WYVEX_ICON_TTX = 48,
	WYVEX_ICON_TV_RADIO = 49,
	WYVEX_ICON_UP = 50,
	WYVEX_ICON_VF = 51,
	WYVEX_ICON_VOLMINUS = 52,
	WYVEX_ICON_VOLPLUS = 53,
	WYVEX_ICON_WHITE = 54,
	WYVEX_ICON_YELLOW = 55,
	WYVEX_ICON_NOUSE = 56
};

/* ---- osdmenu: message window and checked primitives -------------------- */

/** The width of an OSD region from the firmware's region table; 0 when unknown. */
dword GetOSDRegionWidth(word region);
/** The height of an OSD region from the firmware's region table; 0 when unknown. */
dword GetOSDRegionHeight(word region);
/** 1 when the region exists (width and height non-zero), else 0. */
int isOSDRegionAlive(word region);
/** TAP_Osd_Create with a console warning naming tag when the region would leave the screen. */
int TAP_Osd_Create_Chk(const char *tag, dword x, dword y, dword w, dword h, byte lutIdx,
                       dword flags);
/** TAP_Osd_FillBox with a console warning naming tag when the box leaves the region. */
int TAP_Osd_FillBox_Chk(const char *tag, word region, dword x, dword y, dword w, dword h,
                        dword color);
/** TAP_Osd_Copy with a console warning naming tag when the source or target box leaves its region.
 */
int TAP_Osd_Copy_Chk(const char *tag, word source, word target, dword x, dword y, dword w, dword h,
                     dword targetX, dword targetY, int sprite);
/** Shows a framed message window (title and two lines) in the standard colours for delay ticks,
 * then removes it. */
void ShowMessageWin(const char *title, const char *line1, const char *line2, dword delay);
/** Shows a message window of the null-terminated lines (the first is the title) in the given
 * colours for delay ticks, then removes it. */
void ShowMessageWindow(const char **lines, dword frameColor, dword titleColor, dword textColor,
                       dword backgroundColor, dword delay);
/** Removes the message window if one is shown. */
void EndMessageWin(void);

/* ---- fontmanager: UFNT fonts -------------------------------------------- */

#define FONT_FOLDER "/ProgramFiles/Settings/Fonts"

/** One glyph's entry of a UFNT file's table: code point, bitmap offset and size (12 bytes). */
typedef struct FontDef {
	dword codePoint;
	dword bitmapOffset;
	word width;
	word height;
} FontDef;

/** A glyph read from its font file: code point and 8-bit coverage bitmap, width x height. */
typedef struct GlyphCacheEntry {
	dword codePoint;
	byte *bitmap;
	word width;
	word height;
} GlyphCacheEntry;

/** A loaded UFNT font: its open file, glyph table and the glyphs read so far
 * (FMUC_LoadFontFile fills it, FMUC_FreeFontFile releases it). */
typedef struct FontRecord {
	TapFile *fileHandle;
	dword glyphCount;
	FontDef *fontDefs;
	dword cachedGlyphCount;
	GlyphCacheEntry *glyphCache;
} FontRecord;

#ifdef __cplusplus
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(GlyphCacheEntry) == 12, "12-byte cache entries on the target");
static_assert(sizeof(FontRecord) == 20, "five 32-bit fields on the target");
static_assert(sizeof(FlashTimeRecord) == 8, "8-byte time record");
#endif
#endif

/** Opens a UFNT font from /ProgramFiles/Settings/Fonts into font (its tables are read at its first
 * lookup, glyphs when first drawn); 1 when loaded. A missing font is announced in a message
 * window. */
int FMUC_LoadFontFile(const char *fileName, FontRecord *font);
/** Closes a font and releases everything its record owns; the record is cleared. */
void FMUC_FreeFontFile(FontRecord *font);

/* ---- fontmanager: anti-aliased text ------------------------------------ */

enum { FIT_CUT = 0, FIT_ELLIPSIS = 1 };
enum { ALIGN_LEFT = 0, ALIGN_CENTER = 1, ALIGN_RIGHT = 2 };

/** A rectangle of pixels in an OSD region. */
typedef struct PixelBox {
	int32_t x, y, width, height;
} PixelBox;

/** The block of the last FMUC_PutStringAA's text, (width + 1) x (height + 1) pixels from where it
 * was drawn; width 0 when it drew nothing. The glyphs, and the pixels it read and wrote back (the
 * rows that hold ink), lie inside it. */
extern PixelBox FMUC_LastTextBox;

/** Draws UTF-8 text anti-aliased in region from (x, y) up to rightLimit, blended over what is
 * there, cut (FIT_CUT) or with an ellipsis (FIT_ELLIPSIS), aligned by align (ALIGN_). y is the
 * top of the text: every glyph's top row lands on it (UFNT glyphs have no baseline). A text
 * that does not fit even cut, or a font record that is not loaded, draws nothing. */
void FMUC_PutStringAA(word region, dword x, dword y, dword rightLimit, const char *text,
                      dword foreground, FontRecord *font, byte fitMode, byte align);
/** The width in pixels of UTF-8 text in font. */
dword FMUC_GetStringWidth(const char *text, FontRecord *font);
/** The height in pixels of the tallest glyph of text in font. */
dword FMUC_GetStringHeight(const char *text, FontRecord *font);
/** One 8-bit colour channel: foreground over background with coverage 0-255. */
byte FM_AlphaBlend(dword coverage, dword foreground, dword background);
/** A colour 0x00RRGGBB: foreground over background with coverage 0-255, channel by channel. */
dword FM_AlphaBlendRGB(dword coverage, dword foreground, dword background);

/* ---- osdmenu: menu model ------------------------------------------------ */

#define MENU_LEVELS 5
#define MENU_ITEM_STEP 30
#define MENU_BUTTONS 20
#define MENU_ROWS 10

/** One line of a menu: name, value text, whether the cursor may rest on it, value arrows and
 * the caller's id. */
typedef struct MenuItem {
	char name[128];
	char value[128];
	int32_t selectable;
	int32_t valueArrows;
	int32_t id;
} MenuItem;

/** One button of a menu's button lines: position, icon and text. */
typedef struct MenuButton {
	int32_t x;
	int32_t y;
	const TapImage *icon;
	char text[256];
} MenuButton;

/** A menu level: items, cursor, options, buttons, titles and fonts (OSDMenuInitialize
 * starts it; read it, change it through the OSDMenu functions). */
typedef struct MenuRecord {
	MenuItem *items;
	int32_t itemCount;
	int32_t itemCapacity;
	int32_t currentItem;
	int32_t firstVisibleItem;
	int32_t hasValueColumn;
	int32_t valueColumnX;
	int32_t wrapAround;
	int32_t numberedItems;
	int32_t hasValueArrows;
	MenuButton buttons[MENU_BUTTONS];
	int32_t buttonCount;
	int32_t buttonLineX[4];
	char title[256];
	char subtitle[256];
	FontRecord *titleFont;
	FontRecord *subtitleFont;
	FontRecord *numberFont;
	FontRecord *nameFont;
	FontRecord *valueFont;
	FontRecord *buttonFont;
} MenuRecord;

extern MenuRecord Menu[MENU_LEVELS];
extern int32_t CurrentMenuLevel;
extern word OSDRgn;
extern FontRecord OSDMenuFont_10, OSDMenuFont_12, OSDMenuFont_14, OSDMenuFont_16, OSDMenuFont_18,
        OSDMenuFont_20, OSDMenuFont_20B;

/** Starts a new menu on the current level: value column, numbered items and cursor wrap-around on
 * or off, title and subtitle (either may be null). */
void OSDMenuInitialize(int hasValueColumn, int numberedItems, int wrapAround, const char *title,
                       const char *subtitle);
/** Adds an item (name, value or null, selectable, value arrows, an integer id of the caller's); 1
 * when added, 0 when not. */
int OSDMenuItemAdd(const char *name, const char *value, int selectable, int valueArrows, int id);
/** Adds a button with one of the built-in icons (WYVEX_ICON_, 1-56) and a text to button line 1
 * (y 487), 2 (y 511) or 3 (y 535); buttons run left to right from x 55. */
void OSDMenuButtonAdd(int line, int iconNumber, const char *text);
/** The built-in icon of a number (WYVEX_ICON_, 1-56), or null. */
const TapImage *OSDMenuGetIconPointer(int iconNumber);
/** The width in pixels of text in the menu font of a size (10, 12, 14, 16, 20; the low 8 bits
 * count). 0 for any other size, 18 too although OSDMenuFont_18 is loaded (measure it with
 * FMUC_GetStringWidth), and 0 while that font is not loaded; both are logged once per run. */
dword OSDMenuGetW(const char *text, dword size);
/** The font slot of a text size (10, 12, 14, 16, 20), loaded or not; null for any other size,
 * 18 included (its font is OSDMenuFont_18). */
FontRecord *OSDMenuFontOfSize(dword size);
/** The index of the item under the cursor. */
int OSDMenuGetCurrentItem(void);
/** The id of item index; 0 when there is no such item. */
int OSDMenuItemGetID(int index);
/** Sets the id of item index; 1 when stored, 0 when there is no such item. */
int OSDMenuItemModifyID(int index, int id);
/** Sets the value text of item index (shown at the next OSDMenuUpdate); 1 when stored, 0 when there
 * is no such item or value is null. */
int OSDMenuItemModifyValue(int index, const char *value);
/** Loads every standard menu font that is not loaded yet from /ProgramFiles/Settings/Fonts
 * (OSDMenuInitialize and OSDMenuMessageBoxInitialize call it). A plug-in that draws with the
 * fonts while no menu or message box is shown calls it first, and OSDMenuFreeStdFonts at the end.
 */
void OSDMenuLoadStdFonts(void);
/** Frees the standard fonts when neither the menu nor the message box is shown. */
void OSDMenuFreeStdFonts(void);
/** Takes the menu off the screen and releases its items, regions and (when nothing else is shown)
 * fonts; gives the screen back to the receiver. */
void OSDMenuDestroy(void);

/* ---- osdmenu: keys and navigation --------------------------------------- */

/** The framework's share of an event; call it first in TAP_EventHandler. While the message box
 * is shown it takes every key; while the menu is shown it takes Up, Down, the page keys (and Left
 * and Right when no item has value arrows), moves the cursor and repaints the menu with
 * OSDMenuUpdate(0). 1 (and *param1 zeroed) when it used the key up. */
int OSDMenuEvent(word *event, dword *param1, dword *param2);
/** Moves the cursor to the previous selectable item; the new index, or -1 when there is none. */
int OSDMenuScrollUp(void);
/** Moves the cursor to the next selectable item; the new index, or -1 when there is none. */
int OSDMenuScrollDown(void);
/** Moves the cursor a page up; the new index, or -1 when there is no selectable item. */
int OSDMenuScrollPageUp(void);
/** Moves the cursor a page down; the new index, or -1 when there is no selectable item. */
int OSDMenuScrollPageDown(void);

/* ---- osdmenu: message box ----------------------------------------------- */

#define MESSAGEBOX_BUTTONS 5

/** Prepares a new message box with a title and a text (closing one still shown). */
void OSDMenuMessageBoxInitialize(const char *title, const char *text);
/** Adds a button (up to five) to the message box being prepared. */
void OSDMenuMessageBoxButtonAdd(const char *label);
/** Highlights button index, redrawing the box when it is shown. */
void OSDMenuMessageBoxButtonSelect(dword index);
/** Shows the message box (or redraws it); from then on OSDMenuEvent takes every key until OK or
 * Exit closes it. */
void OSDMenuMessageBoxShow(void);
/** Closes the message box, shows the result and gives the screen back when no menu is shown. */
void OSDMenuMessageBoxDestroy(void);
/** Closes the message box without showing the result or giving the screen back. */
void OSDMenuMessageBoxDestroyNoOSDUpdate(void);
/** 1 while the message box is shown, else 0. */
int OSDMenuMessageBoxIsVisible(void);
/** The button chosen with OK (0 = the first), or -1 after Exit. */
int OSDMenuMessageBoxLastButton(void);

/* ---- osdmenu: rendering ------------------------------------------------- */

/* Coordinates are pixels from the top-left corner of the region drawn into;
 * boxes, pictures and texts are placed by their top-left corner (a text by
 * the top of its glyphs, except OSDMenuPutS, below). The menu is one region
 * of the whole screen, OSDRgn. OSDMenuUpdate draws into it only what changed
 * since its last paint, so that the region holds at each paint exactly what
 * a paint of every part from the opaque background up would draw (the
 * menu's own cursor keys call it); a plug-in that draws into OSDRgn itself
 * says so with OSDMenuInvalidate, and its drawing is gone after the next
 * OSDMenuUpdate. A plug-in's own drawing over the menu belongs in a paint
 * callback. */

/** The plug-in's drawing over the menu: called with the menu's region. */
typedef void (*OSDMenuPaintFn)(word region);

/** Sets the function that OSDMenuUpdate calls with OSDRgn after it has painted the menu and
 * before it shows it (TAP_Osd_Sync), so that what it draws survives every repaint; null removes
 * it. While one is set every OSDMenuUpdate repaints the whole menu. OSDMenuDestroy keeps it. */
void OSDMenuSetPaintCallback(OSDMenuPaintFn callback);
/** Paints the menu into OSDRgn (creating the region and taking the screen from the receiver when
 * needed), calls the paint callback, and shows it unless noSync is non-zero. The region then holds
 * exactly what a paint of every part would draw; only the parts whose content changed since the
 * last paint are drawn again (a changed title, font, option or button: all). */
int OSDMenuUpdate(int noSync);
/** Says that something else drew into the menu's region (OSDRgn), or that its pixels are unknown:
 * the next OSDMenuUpdate paints every part. */
void OSDMenuInvalidate(void);
/** Draws text anti-aliased in the standard font of size (10, 12, 14, 16, 20) with the top of its
 * glyphs 3 pixels above y (y is the menu's row position, as the message box uses it), else as
 * FMUC_PutStringAA. Size 18 and other sizes draw nothing (draw 18 with FMUC_PutStringAA and
 * &OSDMenuFont_18), nor does a font that is not loaded; both are logged once per run. */
void OSDMenuPutS(word region, dword x, dword y, dword rightLimit, const char *text,
                 dword foreground, byte size, byte fitMode, byte align);

/* ---- textenc: character sets and UTF-8 ---------------------------------- */

/* A text is a NUL-terminated byte string whose first byte may be a character-table selector
 * (below 0x20): 1 byte, 2 for 0x1F, 3 for 0x10. The selector 0x10 0x00 nn (ISO/IEC 8859-nn) holds
 * a NUL as its second byte, so a text that starts with 0x10 holds its three selector bytes: the
 * text goes on behind them, and a NUL as the third (0x10 0x00 0x00) ends it inside its selector.
 * The layer's own stores of texts (the language strings among them) keep the three bytes inside
 * each text's block. */

/** Converts broadcast text (with an optional character-table selector, else table defaultTable) to
 * UTF-8 in destination (StrToUTF8Size bytes); 1 when a table was used, 0 for a plain copy. */
int StrToUTF8(const char *source, char *destination, byte defaultTable);
/** The bytes a destination of StrToUTF8 needs for source, terminator included. */
dword StrToUTF8Size(const char *source);
/** Tells whether text has 8-bit characters and whether it has UTF-8 sequences (each output 0 or 1,
 * may be null). */
void GetStringEncoding(const char *text, int *hasAnsiChars, int *hasUTFChars);
/** The text after its character-table selector (the text itself when it has none); null for null.
 * A text that starts with 0x10 holds its three selector bytes (0x10 0x00 nn). */
const char *SkipCharTableBytes(const char *text);
/** 1 when a valid multi-byte UTF-8 sequence starts at p, else 0; *length gets its length (1 for a
 * single byte). */
int isUTF8Char(const char *p, byte *length);
/** The code point of the character at p (a single byte stands for itself); *length gets its length.
 */
dword UTF8ToUTF32(const char *p, byte *length);
/** Encodes a code point as UTF-8 into out (when not null); returns the number of bytes, 1 to 4. */
byte UTF32ToUTF8(dword codePoint, char *out, byte *length);
/** 1 when the firmware shows UTF-8 text, else 0. */
int isUTFFirmware(void);

/* ---- textenc: UTF-8 string helpers -------------------------------------- */

/** Lower-cases ASCII, Latin-1 and the UTF-8 letters of the case tables in place. */
void LowerCase(char *text);
/** 1 when the character at p may stand in a file name, 0 when not or p is null. */
int isLegalChar(const char *p);
/** Removes every character isLegalChar rejects, in place. */
int MakeValidFileName(char *text);
/** The first match of search in text regardless of case, or null. */
char *stricstr(const char *text, const char *search);
/** Copies at most n bytes of source to destination, keeping a character-table selector and whole
 * UTF-8 characters; the destination, or null. */
char *strncpyUC(char *destination, const char *source, size_t n);

/* ---- diag: log, console, checked allocation ----------------------------- */

#define LOG_FOLDER "/ProgramFiles/Settings"
#define LOG_FILE "Wyvex.log"

/** Appends a time-stamped line (printf format) to /ProgramFiles/Settings/Wyvex.log, and to the
 * debug console when console is non-zero. */
void LogEntryWyvexPrintf(int console, const char *format, ...)
        __attribute__((format(printf, 2, 3)));
/** Writes text to the debug console (the first pseudo-terminal that opens). */
void PrintNet(const char *text);
/** TAP_MemAlloc with a console warning naming tag (when not null) when the host has no block. */
void *TAP_MemAlloc_Chk(const char *tag, dword size);

#ifdef __cplusplus
}
#endif

#endif
