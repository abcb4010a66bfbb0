/* Wyvex: the plug-in utility layer under Chronavel.
 *
 * Plain C-style code: global records, one function per source file, no
 * exceptions, no C++ runtime. Every public function and global of the layer is
 * declared here. */
#ifndef WYVEX_H
#define WYVEX_H

/* The layer's version, which is also the SDK's: major.minor.patch. */
#define WYVEX_VERSION_MAJOR 1
#define WYVEX_VERSION_MINOR 0
#define WYVEX_VERSION_PATCH 0
#define WYVEX_VERSION "1.0.0"

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#include "firmware.h"
#include "tap.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- timekeeping: packed local time and DST transitions ---------------- */

/* Packed local time: MJD in bits 31..16, hour 15..8, minute 7..0. */
dword Now(byte *seconds);
dword DST_GetNextTransition(byte ordinal, byte weekday, byte month, byte hour, byte minute,
                            word year);
dword DST_CalcTransition(byte ordinal, byte weekday, byte month, byte hour, byte minute);
char *TimeFormat(dword time, byte seconds, int format);

/* ---- timekeeping: firmware time-zone block ----------------------------- */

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

int FlashTimeGetInfo(FlashTimeRecord *record);
int FlashTimeDecode(const void *block, FlashTimeRecord *record);
int FlashTimeDecode_ST_TMSS(const void *block, FlashTimeRecord *record);
int FlashTimeDecode_ST_TMST(const void *block, FlashTimeRecord *record);
int FlashTimeDecode_ST_TMSC(const void *block, FlashTimeRecord *record);

/* ---- timekeeping: firmware symbol lookup ------------------------------- */

void *TryResolve(const char *name);
void *FIS_vFlashBlockTimeInfo(void);
void *FIS_vTAPTable(void);
void *FIS_vCurTapTask(void);
void *FIS_vOsdMap(void);
void *FIS_fwAppl_ConvertToValidUTF8Str(void);

/* The addresses found, kept for the program's life; null until found. */
extern void **TimeInfoAddress;
extern void *TAPTableAddress, *CurTapTaskAddress, *OsdMapAddress;
extern void *ConvertToValidUTF8StrAddress;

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

word GetSysID(void);
int LoadFirmwareDat(byte **header, byte **firstRecord, byte **afterLastRecord);
int GetSystemType(void);
/* Releases the in-memory image (start-up keeps it for the program's life). */
void UnloadFirmwareDat(void);

/* The loaded image of FirmwareTMS.dat (null until loaded), its length and
 * whether the one read of the file delivered it. */
extern byte *FirmwareDatImage;
extern dword FirmwareDatLength;
extern int FirmwareDatReadOk;
/* The system type of the receiver's record, 0 until a record matched. */
extern int KnownSystemType;

/* ---- timekeeping: remote key translation ------------------------------- */

extern int RemoteType;
extern TapEventHandlerFn Original_TAP_EventHandler;

int KeyTranslate(int enable, TapEventHandlerFn handler);
dword KeyTranslateHook(word event, dword param1, dword param2);

/* ---- settings: directory stack ----------------------------------------- */

#define TAPDIR_DEPTH 16
#define TAPDIR_SLOT 200

extern char TAPDirStack[TAPDIR_DEPTH][TAPDIR_SLOT];
extern int32_t TAPDirStackDepth;

int HDD_TAP_PushDir(void);
int HDD_TAP_PopDir(void);
int HDD_ChangeDir(const char *path);
int HDD_TAP_GetCurrentDir(char *buffer);

/* TAP_Hdd_ChangeDir's success value, learnt on the first change. */
extern int ReturnTypeToBeChecked, ChDirSuccessful;

/* ---- settings: INI engine ---------------------------------------------- */

enum {
	INILOCATION_None = 0,
	INILOCATION_NewFile = 1,
	INILOCATION_AtCurrentDir = 2,
	INILOCATION_AtAppName = 3,
	INILOCATION_AtSettings = 4,
	INILOCATION_AtProgramFiles = 5
};

extern char *INIBuffer;
extern dword BufferSize;

int INILocateFile(const char *fileName, const char *appName);
int INIOpenFile(const char *fileName, const char *appName);
int INIGetString(const char *key, char *value, const char *defaultValue, dword maxLength);
int INISetString(const char *key, const char *value);
int INISaveFile(const char *fileName, int location, const char *appName);
void INICloseFile(void);
#define INI_KEY_MAX 78
dword INIMakeSearchText(char *search, const char *key);
void INIFindStartEnd(const char *searchFor, char **start, char **end, dword maxLength);

/* Larger files cannot be held with the 513 spare bytes the engine needs. */
#define INI_MAX_FILE 0x7FFF0000u

/* The save survives a power cut with the host's plain file operations: the
 * new text goes first to a journal beside the file (NAME.new) that ends in a
 * trailer proving it complete, then into the file itself, and the journal
 * goes last. The trailer is 8 bytes of INI_JOURNAL_MAGIC, the text's length
 * and its CRC-32, both 32-bit little-endian. NAME.tmp is what the earlier
 * rename-based save left behind. */
#define INI_JOURNAL_SUFFIX ".new"
#define INI_TEMP_SUFFIX ".tmp"
#define INI_JOURNAL_MAGIC "\0WyvexJ"
#define INI_JOURNAL_TRAILER 16
int INISideName(char *name, const char *fileName, const char *suffix);
dword INIChecksum(const char *data, dword length);
void INIJournalTrailer(char *trailer, const char *text, dword length);
int INIWriteFile(const char *name, const char *text, dword length, const char *tail,
                 dword tailLength);
int INIFinishSave(const char *fileName);

/* ---- settings: language strings ---------------------------------------- */

extern char *LangStrings;
extern dword *LangStringPtr;
extern dword LangNrStrings;

int LangLoadStrings(const char *fileName, dword count, int fallbackLanguage, const char *appName);
void LangUnloadStrings(void);
const char *LangGetString(dword number);
const char *LangGetStringDefault(dword number, const char *defaultText);
const char *iso639_1(dword languageIndex);

/* ---- osdmenu: artwork --------------------------------------------------- */

#define ARTWORK_ICON_COUNT 56

extern const TapImage _Button_0_Gd, _Button_1_Gd, _Button_2_Gd, _Button_3_Gd, _Button_4_Gd,
        _Button_5_Gd, _Button_6_Gd, _Button_7_Gd, _Button_8_Gd, _Button_9_Gd, _Button_ar_Gd,
        _Button_audio_Gd, _Button_aux_Gd, _Button_blue_Gd, _Button_cut_Gd, _Button_down_Gd,
        _Button_exit_Gd, _Button_fav_Gd, _Button_ffwd_Gd, _Button_filelist_Gd, _Button_green_Gd,
        _Button_guide_Gd, _Button_info_Gd, _Button_jumpend_Gd, _Button_jumpstart_Gd,
        _Button_left_Gd, _Button_list_Gd, _Button_m_Gd, _Button_menu_Gd, _Button_mute_Gd,
        _Button_ok_Gd, _Button_option_Gd, _Button_pause_Gd, _Button_play_Gd, _Button_progminus_Gd,
        _Button_progplus_Gd, _Button_recall_Gd, _Button_record_Gd, _Button_red_Gd, _Button_right_Gd,
        _Button_rwd_Gd, _Button_sat_Gd, _Button_select_Gd, _Button_sleep_Gd, _Button_step_Gd,
        _Button_stop_Gd, _Button_subtitle_Gd, _Button_ttx_Gd, _Button_tv_radio_Gd, _Button_up_Gd,
        _Button_vf_Gd, _Button_volminus_Gd, _Button_volplus_Gd, _Button_white_Gd, _Button_yellow_Gd,
        _Button_nouse_Gd;

extern const TapImage _ScrollBarVisible_Gd, _ScrollBarInvisible_Gd, _ScrollBarKnob_Gd,
        _SelectionBar_Blue_100x34_Gd, _pfeil_l_Gd, _pfeil_r_Gd,
        _MessageBoxSelectedButtonBackground_Gd, _InfoBox_Gd;

/* ---- osdmenu: message window and checked primitives -------------------- */

extern dword wyv_rgn;

dword GetOSDRegionWidth(word region);
dword GetOSDRegionHeight(word region);
int isOSDRegionAlive(word region);
int TAP_Osd_Create_Chk(const char *tag, dword x, dword y, dword w, dword h, byte lutIdx,
                       dword flags);
int TAP_Osd_FillBox_Chk(const char *tag, word region, dword x, dword y, dword w, dword h,
                        dword color);
int TAP_Osd_Copy_Chk(const char *tag, word source, word target, dword x, dword y, dword w, dword h,
                     dword targetX, dword targetY, int sprite);
void ShowMessageWin(const char *title, const char *line1, const char *line2, dword delay);
void ShowMessageWindow(const char **lines, dword frameColor, dword titleColor, dword textColor,
                       dword backgroundColor, dword delay);
void EndMessageWin(void);

/* ---- fontmanager: UFNT fonts -------------------------------------------- */

/* The plug-in's name record (defined by the plug-in): the message window
 * about a missing font uses it as its title. */
extern const char __tap_program_name__[64];

#define FONT_FOLDER "/ProgramFiles/Settings/Fonts"
#define UFNT_MAGIC "UFNT"
#define UFNT_HEADER_SIZE 8
#define UFNT_FONTDEF_SIZE 12

typedef struct FontDef {
	dword codePoint;
	dword bitmapOffset;
	word width;
	word height;
} FontDef;

typedef struct GlyphCacheEntry {
	dword codePoint;
	byte *bitmap;
	word width;
	word height;
} GlyphCacheEntry;

typedef struct FontRecord {
	TapFile *fileHandle;
	dword glyphCount;
	FontDef *fontDefs;
	dword cachedGlyphCount;
	GlyphCacheEntry *glyphCache;
} FontRecord;

#ifdef __cplusplus
static_assert(sizeof(FontDef) == UFNT_FONTDEF_SIZE, "FontDef is the file's 12 bytes");
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(GlyphCacheEntry) == 12, "12-byte cache entries on the target");
static_assert(sizeof(FontRecord) == 20, "five 32-bit fields on the target");
static_assert(sizeof(FlashTimeRecord) == 8, "8-byte time record");
#endif
#endif

int FMUC_LoadFontFile(const char *fileName, FontRecord *font);
void FMUC_FreeFontFile(FontRecord *font);
GlyphCacheEntry *FMUC_GetGlyphData(FontRecord *font, const char *text, byte *byteCount);
void *FMUC_ReserveMemory(const char *tag, dword size);
void FMUC_FreeMemory(const char *tag, void *block);

/* The glyphs a loaded font lacks, each logged once: a text in a script the
 * fonts do not cover would otherwise add lines to the log on every repaint. */
#define FMUC_MISSING_GLYPHS 1024

typedef struct MissingGlyph {
	const FontRecord *font;
	dword codePoint;
} MissingGlyph;

extern MissingGlyph FMUC_MissingGlyphs[FMUC_MISSING_GLYPHS];
extern dword FMUC_MissingGlyphCount;
int FMUC_NoteMissingGlyph(const FontRecord *font, dword codePoint);
void FMUC_ForgetMissingGlyphs(const FontRecord *font);

/* ---- fontmanager: anti-aliased text ------------------------------------ */

enum { FIT_CUT = 0, FIT_ELLIPSIS = 1 };
enum { ALIGN_LEFT = 0, ALIGN_CENTER = 1, ALIGN_RIGHT = 2 };

void FMUC_PutStringAA(word region, dword x, dword y, dword rightLimit, const char *text,
                      dword foreground, FontRecord *font, byte fitMode, byte align);
dword FMUC_GetStringWidth(const char *text, FontRecord *font);
dword FMUC_GetStringHeight(const char *text, FontRecord *font);
int FMUC_IsDiacriticalMark(dword codePoint);
const char *FMUC_FindUTF8Start(const char *position);
byte FM_AlphaBlend(dword coverage, dword foreground, dword background);
dword FM_AlphaBlendRGB(dword coverage, dword foreground, dword background);

/* ---- osdmenu: menu model ------------------------------------------------ */

#define MENU_LEVELS 5
#define MENU_ITEM_STEP 30
#define MENU_BUTTONS 20
#define MENU_ROWS 10

typedef struct MenuItem {
	char name[128];
	char value[128];
	int32_t selectable;
	int32_t valueArrows;
	int32_t id;
} MenuItem;

typedef struct MenuButton {
	int32_t x;
	int32_t y;
	const TapImage *icon;
	char text[256];
} MenuButton;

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
extern word OSDMenuSelectionBarRgn;
extern int32_t OSDMenuLastCursor;
extern word MessageBoxOSDRgn;
extern FontRecord OSDMenuFont_10, OSDMenuFont_12, OSDMenuFont_14, OSDMenuFont_16, OSDMenuFont_18,
        OSDMenuFont_20, OSDMenuFont_20B;

void OSDMenuInitialize(int hasValueColumn, int numberedItems, int wrapAround, const char *title,
                       const char *subtitle);
int OSDMenuItemAdd(const char *name, const char *value, int selectable, int valueArrows, int id);
void OSDMenuButtonAdd(int line, int iconNumber, const char *text);
const TapImage *OSDMenuGetIconPointer(int iconNumber);
dword OSDMenuGetW(const char *text, dword size);
/* The font slot of a text size (10, 12, 14, 16, 20); null for any other size. */
FontRecord *OSDMenuFontOfSize(dword size);
int OSDMenuGetCurrentItem(void);
int OSDMenuItemGetID(int index);
int OSDMenuItemModifyID(int index, int id);
int OSDMenuItemModifyValue(int index, const char *value);
void OSDMenuLoadStdFonts(void);
void OSDMenuFreeStdFonts(void);
void OSDMenuDestroy(void);

/* ---- osdmenu: keys and navigation --------------------------------------- */

int OSDMenuEvent(word *event, dword *param1, dword *param2);
int OSDMenuScrollUp(void);
int OSDMenuScrollDown(void);
int OSDMenuScrollPageUp(void);
int OSDMenuScrollPageDown(void);
/* 1 when the current menu has an item the cursor may rest on. */
int OSDMenuHasSelectableEntry(void);
int OSDMenuFindNextSelectableEntry(int start);
int OSDMenuFindPreviousSelectableEntry(int start);

/* ---- osdmenu: message box ----------------------------------------------- */

#define MESSAGEBOX_BUTTONS 5

typedef struct MessageBoxRecord {
	dword buttonCount;
	int32_t currentButton;
	char buttonText[MESSAGEBOX_BUTTONS][256];
	char title[256];
	char text[256];
} MessageBoxRecord;

extern MessageBoxRecord MessageBox;
extern dword *InfoBoxSaveArea;
extern int32_t InfoBoxSaveAreaX, InfoBoxSaveAreaY;

void OSDMenuMessageBoxInitialize(const char *title, const char *text);
void OSDMenuMessageBoxButtonAdd(const char *label);
void OSDMenuMessageBoxButtonSelect(dword index);
void OSDMenuMessageBoxShow(void);
void OSDMenuMessageBoxDestroy(void);
void OSDMenuMessageBoxDestroyNoOSDUpdate(void);
int OSDMenuMessageBoxIsVisible(void);
int OSDMenuMessageBoxLastButton(void);

/* ---- osdmenu: rendering ------------------------------------------------- */

int OSDMenuUpdate(int noSync);
void OSDMenuPutS(word region, dword x, dword y, dword rightLimit, const char *text,
                 dword foreground, byte size, byte fitMode, byte align);
void OSDMenuDrawCursor(dword x, dword y, dword width);
void OSDCalcIndices(void);
void OSDDrawBackground(void);
void OSDDrawTitle(void);
void OSDDrawButtons(void);
void OSDDrawScrollBar(void);
void OSDDrawList(void);

/* ---- textenc: character sets and UTF-8 ---------------------------------- */

extern const word UTFLookupISO6937[96];
extern const word UTFLookupISO8859_1[96], UTFLookupISO8859_2[96], UTFLookupISO8859_3[96],
        UTFLookupISO8859_4[96], UTFLookupISO8859_5[96], UTFLookupISO8859_6[96],
        UTFLookupISO8859_7[96], UTFLookupISO8859_8[96], UTFLookupISO8859_9[96],
        UTFLookupISO8859_10[96], UTFLookupISO8859_11[96], UTFLookupISO8859_13[96],
        UTFLookupISO8859_14[96], UTFLookupISO8859_15[96], UTFLookupISO8859_16[96];
extern const char ISO6937DiacriticPairs[159];
extern const char ISO6937DiacriticUTF8[159];

int StrToUTF8(const char *source, char *destination, byte defaultTable);
/* Bytes a destination of StrToUTF8 needs for source, terminator included. */
dword StrToUTF8Size(const char *source);
void GetStringEncoding(const char *text, int *hasAnsiChars, int *hasUTFChars);
const char *SkipCharTableBytes(const char *text);
int isUTF8Char(const char *p, byte *length);
dword UTF8ToUTF32(const char *p, byte *length);
byte UTF32ToUTF8(dword codePoint, char *out, byte *length);
int isUTFFirmware(void);
/* The firmware kind, asked once. */
extern int FirstCall, UTFFirmware;

/* ---- textenc: UTF-8 string helpers -------------------------------------- */

extern const char AnsiUpper[30], AnsiLower[30];
extern const char UTF8Upper[64], UTF8Lower[64];

void LowerCase(char *text);
int isLegalChar(const char *p);
int MakeValidFileName(char *text);
char *stricstr(const char *text, const char *search);
char *strncpyUC(char *destination, const char *source, size_t n);

/* ---- diag: log, console, checked allocation ----------------------------- */

#define LOG_FOLDER "/ProgramFiles/Settings"
#define LOG_FILE "Wyvex.log"

extern char puffer[1024];

void LogEntryWyvexPrintf(int console, const char *format, ...)
        __attribute__((format(printf, 2, 3)));
void PrintNet(const char *text);
void *TAP_MemAlloc_Chk(const char *tag, dword size);

#ifdef __cplusplus
}
#endif

#endif
