/** @file wyvex.h
 * Wyvex: the plug-in utility layer under Chronavel, for any plug-in.
 *
 * Plain C-style code: global records, one function per source file, no
 * exceptions, no C++ runtime. Every public function and global of the layer is
 * declared here. Functions return 1 for done, 0 for refused or failed (or the
 * small codes they name), or a pointer that is null on failure; a null
 * pointer argument makes a function do nothing. */
#ifndef WYVEX_H
#define WYVEX_H

/** The layer's version, which is also the SDK's: major.minor.patch. */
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
 * when the block or the model is unknown. */
int FlashTimeGetInfo(FlashTimeRecord *record);
/** Decodes a firmware time-setting block for the receiver's system type; 1 or 0. */
int FlashTimeDecode(const void *block, FlashTimeRecord *record);
/** Decodes a time-setting block of an ST_TMSS receiver; returns 1. */
int FlashTimeDecode_ST_TMSS(const void *block, FlashTimeRecord *record);
/** Decodes a time-setting block of an ST_TMST receiver; returns 1. */
int FlashTimeDecode_ST_TMST(const void *block, FlashTimeRecord *record);
/** Decodes a time-setting block of an ST_TMSC receiver; returns 1. */
int FlashTimeDecode_ST_TMSC(const void *block, FlashTimeRecord *record);

/* ---- timekeeping: firmware symbol lookup ------------------------------- */

/** The address of a symbol of the running firmware (dlopen/dlsym), or null when it has none of that
 * name. */
void *TryResolve(const char *name);
/** The firmware's time-setting block, read anew at each call; null when the firmware lacks it. */
void *FIS_vFlashBlockTimeInfo(void);
/** The firmware's table of running TAPs (FwTapTask records); null when missing. */
void *FIS_vTAPTable(void);
/** The address of the firmware's number of the running TAP; null when missing. */
void *FIS_vCurTapTask(void);
/** The firmware's OSD region table (FwOsdInfo records); null when missing. */
void *FIS_vOsdMap(void);
/** The firmware's own UTF-8 conversion function; null on a firmware without it. */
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

/** The receiver's model number: TAP_GetSystemId() & 0xFFFF. */
word GetSysID(void);
/** Loads the model table FirmwareTMS.dat (once) and gives its header, first record and end; 1 on
 * success, 0 otherwise; each pointer may be null. */
int LoadFirmwareDat(byte **header, byte **firstRecord, byte **afterLastRecord);
/** The system type (ST_TMSS, ST_TMST, ST_TMSC) of the receiver's model from the model table; 0 when
 * no record matches. */
int GetSystemType(void);
/** Releases the in-memory model table (loading keeps it for the program's life). */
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

/** With enable 1, puts KeyTranslateHook in front of handler in the firmware's TAP table (remote
 * type 2 keys reach handler as type 1 codes); with 0 takes it out. 1 when changed. */
int KeyTranslate(int enable, TapEventHandlerFn handler);
/** The event handler the firmware calls while the hook is in: translates the key code and calls the
 * plug-in's handler. */
dword KeyTranslateHook(word event, dword param1, dword param2);

/* ---- settings: directory stack ----------------------------------------- */

#define TAPDIR_DEPTH 16
#define TAPDIR_SLOT 200

extern char TAPDirStack[TAPDIR_DEPTH][TAPDIR_SLOT];
extern int32_t TAPDirStackDepth;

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

/** Looks for a file in the current folder, /ProgramFiles, /ProgramFiles/Settings and its appName
 * folder (INIPlaces); the location code where it is (INILOCATION_), or 0. Journals do not count:
 * only INIOpenFile can finish them. */
int INILocateFile(const char *fileName, const char *appName);
/** Reads an INI file into INIBuffer, a save of it cut short finished first (a place also holds the
 * file when its journal does): its location code, 1 (new, empty buffer) when there is none, 0 on
 * failure. Leaves the current folder as it was. */
int INIOpenFile(const char *fileName, const char *appName);
/** Copies the value of key (or defaultValue) into value, at most maxLength bytes plus the
 * terminator; 1 when written, 0 for a null argument or maxLength 0. */
int INIGetString(const char *key, char *value, const char *defaultValue, dword maxLength);
/** Sets key to value in the open buffer, adding the line when the key is new; 1 when stored, 0
 * when there was no memory for the longer text. */
int INISetString(const char *key, const char *value);
/** Writes the open buffer to fileName at location (INILOCATION_AtCurrentDir, _AtAppName with
 * appName, _AtSettings, _AtProgramFiles), keeping the old file when the write fails; 1 when
 * written. */
int INISaveFile(const char *fileName, int location, const char *appName);
/** Releases the open INI buffer; nothing happens when none is open. */
void INICloseFile(void);
#define INI_KEY_MAX 78
/** Writes key (cut to INI_KEY_MAX characters) followed by "=" into search (INI_KEY_MAX + 2 bytes);
 * returns its length. */
dword INIMakeSearchText(char *search, const char *key);
/** Finds searchFor at the start of a line of the open buffer: *start at the match, *end at the last
 * character of its value, both null when absent. */
void INIFindStartEnd(const char *searchFor, char **start, char **end, dword maxLength);

/* Larger files cannot be held with the 513 spare bytes the engine needs. */
#define INI_MAX_FILE 0x7FFF0000u

/* The journal: how a save survives a power cut, a failing call or a full
 * disk with the host's plain file operations (no rename, no flush, and no
 * result from Create, Delete, Seek or Close). This is the one account of
 * every point where a save can stop; the code points here.
 *
 * A save writes the new text first to a journal beside the file, NAME.new:
 * a header of INI_JOURNAL_HEADER bytes, then the text. The header holds
 * INI_JOURNAL_MAGIC, the text's length and the CRC-32 of those 12 bytes and
 * the text, both 32-bit little-endian. The journal is read back; then the
 * file is removed, written anew and read back; then the journal is removed.
 * Where a save stops, the folder holds:
 *   - before the journal is whole: the old file and a torn journal (empty,
 *     or starting with the mark), which the next open removes;
 *   - from the whole journal until the old file is removed: the old file
 *     and the journal, which the next open removes (the save is undone);
 *   - while the new file is written: no file, or the start of the new text
 *     (a write that fails removes what it wrote), and the whole journal;
 *   - at the journal's removal: the new file and the journal.
 * The next open (INIFinishSave, before anything reads the file) writes a
 * whole journal into the file only where the file is missing or is the
 * start of the journal's text: only the save can leave it so. A file that
 * is the text stays, any other (the old one, one edited or copied over
 * since) stays too, and the journal goes. So far the files can tell: a
 * deleted file, and an emptied one, look like a save stopped after the old
 * file's removal, so after a save cut at its journal's removal either
 * brings the saved file back. A journal whose removal fails once the file
 * is proved is marked spent (INI_JOURNAL_SPENT) and finishes nothing. While
 * a whole journal cannot be written into its file (a full disk), its text
 * is the file's content for INIOpenFile, which logs that once, and a save
 * fails. The first bytes show a journal is ours: a file in the journal's
 * place that does not start with the mark is never removed or written
 * over, and a save that finds one fails with a log line. A close that fails
 * leaves what was written through it to be lost at the next power cut: the
 * host cannot say, so a save cannot keep that data (see SDK.md). */
#define INI_JOURNAL_SUFFIX ".new"
#define INI_JOURNAL_MARK "\0WyvexJ"
#define INI_JOURNAL_MARK_LENGTH 7
#define INI_JOURNAL_MAGIC INI_JOURNAL_MARK "1"
#define INI_JOURNAL_SPENT INI_JOURNAL_MARK "0"
#define INI_JOURNAL_MAGIC_LENGTH 8
#define INI_JOURNAL_LENGTH_AT 8
#define INI_JOURNAL_CRC_AT 12
#define INI_JOURNAL_HEADER 16

/* What INIWriteFile did. */
enum { INIWRITE_Done = 1, INIWRITE_Failed = 0, INIWRITE_NotRemoved = -1, INIWRITE_InTheWay = -2 };
/* What INIScanFile found. */
enum { INISCAN_Missing = 0, INISCAN_Read = 1, INISCAN_Unreadable = 2 };
/* What a journal beside a file is (INIJudgeJournal). */
enum {
	INIJOURNAL_None = 0,       /* no file of the journal's name */
	INIJOURNAL_Complete = 1,   /* whole: its text was read */
	INIJOURNAL_Unreadable = 2, /* cannot be read now (a failing call, no memory): keep it */
	INIJOURNAL_Dropped = 3,    /* torn or spent: holds nothing to finish */
	INIJOURNAL_NotOurs = 4     /* no journal of ours, or cannot be opened: never touched */
};
/* What INIFinishSave found and did. */
enum {
	INIFINISH_Nothing = 1,    /* nothing pending: read the file as it is */
	INIFINISH_Finished = 2,   /* a cut-short save was finished or a dead journal removed */
	INIFINISH_Pending = 0,    /* a whole journal could not be written into the file now */
	INIFINISH_Unreadable = -1, /* a journal or its file cannot be read now: read neither */
	INIFINISH_InTheWay = -2   /* the journal's name holds a file that is not ours, or one
	                             of ours that cannot be removed: no save can start */
};

/** Writes fileName followed by suffix into name (a folder slot); 0 when it would not fit. */
int INISideName(char *name, const char *fileName, const char *suffix);
/** The CRC-32 (as zip and PNG have it) of length bytes of data, continuing crc (0 to start). */
dword INIChecksum(dword crc, const char *data, dword length);
/** The 32-bit little-endian value at at. */
dword INIGet32(const char *at);
/** Reads a file of the current folder (INISCAN_): its length, and whether all of it is the start
 * of text. */
int INIScanFile(const char *name, const char *text, dword textLength, dword *length, int *prefix);
/** Removes a journal of the current folder; 0 when it stays (it is then marked spent). */
int INIDropJournal(const char *name);
/** Writes the INI_JOURNAL_HEADER bytes of the journal of a text. */
void INIJournalHeader(char *header, const char *text, dword length);
/** Judges the journal name of the current folder (INIJOURNAL_); when complete, *text gets its
 * text (a host block with a NUL behind it, the caller frees it) and header its header. */
int INIJudgeJournal(const char *name, char *header, char **text, dword *length);
/** Writes head and then text into a file of the current folder: INIWRITE_Done when it holds
 * exactly that, _Failed when writing or reading back failed, _NotRemoved when replace is set and
 * the old file could not be removed (it is untouched), _InTheWay when replace is 0 and the name
 * is taken. */
int INIWriteFile(const char *name, const char *head, dword headLength, const char *text,
                 dword length, int replace);
/** Finishes a save of fileName cut short in the current folder (INIFINISH_); with
 * INIFINISH_Pending and text not null, *text and *length get the journal's text (the caller
 * frees it). */
int INIFinishSave(const char *fileName, char **text, dword *length);
/** The location of fileName as INILocateFile finds it, where a place counts when isThere(name)
 * is non-zero. */
int INILocateWith(const char *fileName, const char *appName, int (*isThere)(const char *));
/** The folder to enter for a place (INILOCATION_AtProgramFiles, _AtSettings, _AtAppName), from
 * the one before it in INIPlaces; null for other codes. */
const char *INIPlaceFolder(int location, const char *appName);
/* The fixed places, outermost first: each lies inside the one before. */
#define INI_PLACES 3
extern const int INIPlaces[INI_PLACES];

/* ---- settings: language strings ---------------------------------------- */

extern char *LangStrings;
extern dword *LangStringPtr;
extern dword LangNrStrings;

/** Loads count texts of the receiver's OSD language (or fallbackLanguage, -1 for none) from a
 * language file found like an INI file; the location code, or 0 when nothing was loaded. */
int LangLoadStrings(const char *fileName, dword count, int fallbackLanguage, const char *appName);
/** Finds in the open INI file, in one pass, where the value of each of count texts starts (the key
 * "language_%3.3d", else the fallback's when that value is empty), as INIGetString would: found[i]
 * is its offset in INIBuffer, 0 for none. 0 when the pass cannot take the text or the codes (the
 * text must end with a line end; codes are two lower-case letters, fallback may be null). */
int LangFindTexts(const char *language, const char *fallback, dword count, dword *found);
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

/* The key icons by number, for OSDMenuButtonAdd and OSDMenuGetIconPointer: the
 * pictures above in their order, 1 to 56. */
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

extern const TapImage _ScrollBarVisible_Gd, _ScrollBarInvisible_Gd, _ScrollBarKnob_Gd,
        _SelectionBar_Blue_100x34_Gd, _pfeil_l_Gd, _pfeil_r_Gd,
        _MessageBoxSelectedButtonBackground_Gd, _InfoBox_Gd;

/* ---- osdmenu: message window and checked primitives -------------------- */

extern dword wyv_rgn;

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

/* The plug-in's name record (defined by the plug-in): the message window
 * about a missing font uses it as its title. */
extern const char __tap_program_name__[64];

#define FONT_FOLDER "/ProgramFiles/Settings/Fonts"
#define UFNT_MAGIC "UFNT"
#define UFNT_HEADER_SIZE 8
#define UFNT_FONTDEF_SIZE 12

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
static_assert(sizeof(FontDef) == UFNT_FONTDEF_SIZE, "FontDef is the file's 12 bytes");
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
/** Counts the calls of FMUC_LoadFontFile that got a record to load into. A font freed and loaded
 * again into the same record may get back the same file handle and blocks: what must know whether
 * a record still holds the font it drew with compares this count, not the record's addresses. */
extern dword FMUC_FontLoads;
/** Closes a font and releases everything its record owns; the record is cleared. */
void FMUC_FreeFontFile(FontRecord *font);
/** The cached glyph of the UTF-8 character at text (read from the file on first use), or null;
 * *byteCount gets the character's length. */
GlyphCacheEntry *FMUC_GetGlyphData(FontRecord *font, const char *text, byte *byteCount);
/** A block of size bytes from the host for the font manager; null when there is none. tag names the
 * purpose. */
void *FMUC_ReserveMemory(const char *tag, dword size);
/** Gives a block of FMUC_ReserveMemory back to the host. */
void FMUC_FreeMemory(const char *tag, void *block);

/* A font's tables are read at its first lookup: until then its record has a
 * file but no FontDef table, and its name waits here, under its open file,
 * for the log lines of the checks that read makes. The entry stays until the
 * font is released (it also names its table when that is in code point
 * order, so that a lookup can halve it). A font that finds no free entry, or
 * whose name does not fit, has its tables read at once. */
#define FMUC_FONT_FILES 16
#define FMUC_FONT_NAME 128

typedef struct FontFileInfo {
	const TapFile *file;
	char name[FMUC_FONT_NAME];
	const FontDef *sortedTable;
} FontFileInfo;

extern FontFileInfo FMUC_FontFiles[FMUC_FONT_FILES];
/** The entry of font's open file in FMUC_FontFiles; null when it has none. */
FontFileInfo *FMUC_FontFileOf(const FontRecord *font);
/** Reads, checks and reserves the FontDef table and the first block of the glyph cache of an opened
 * font; 1 when done. A table that cannot be had or that does not fit the file closes the font and
 * clears its record; without the cache block the font stays with its table alone (logged with
 * fileName either way). */
int FMUC_ReadFontTables(FontRecord *font, const char *fileName);

/* The glyph cache grows by blocks of FMUC_CACHE_BLOCK entries (the last one
 * no longer than the font's glyphs need), so that no entry ever moves while
 * its font is loaded. A block's entries follow the pointer to the next block;
 * glyphCache is the first entry of the first block. */
#define FMUC_CACHE_BLOCK 64

/** The place of cache entry index of font, filled or not; null when its block is not there. */
GlyphCacheEntry *FMUC_CacheEntry(const FontRecord *font, dword index);
/** Where the pointer to the block after the cache block that starts at entries is kept. */
GlyphCacheEntry **FMUC_CacheBlockLink(GlyphCacheEntry *entries);

/* The glyphs a loaded font lacks, each logged once: a text in a script the
 * fonts do not cover would otherwise add lines to the log on every repaint. */
#define FMUC_MISSING_GLYPHS 1024

typedef struct MissingGlyph {
	const FontRecord *font;
	dword codePoint;
} MissingGlyph;

extern MissingGlyph FMUC_MissingGlyphs[FMUC_MISSING_GLYPHS];
extern dword FMUC_MissingGlyphCount;
/** 1 the first time codePoint is missed in font (so that it is logged once), 0 after that or once
 * the table of misses is full. */
int FMUC_NoteMissingGlyph(const FontRecord *font, dword codePoint);
/** Forgets the misses noted for font, so that a font loaded again into its record logs them afresh.
 */
void FMUC_ForgetMissingGlyphs(const FontRecord *font);

/* ---- fontmanager: anti-aliased text ------------------------------------ */

enum { FIT_CUT = 0, FIT_ELLIPSIS = 1 };
enum { ALIGN_LEFT = 0, ALIGN_CENTER = 1, ALIGN_RIGHT = 2 };

/** A rectangle of pixels in an OSD region. */
typedef struct PixelBox {
	int32_t x, y, width, height;
} PixelBox;

/** The block of pixels the last FMUC_PutStringAA read and wrote back; width 0 when it drew
 * nothing. The glyphs lie inside it. */
extern PixelBox FMUC_LastTextBox;
/** Counts the draws and lookups that left a glyph or a whole text out for want of memory or of a
 * file read: a later draw of the same text may show more. */
extern dword FMUC_DrawFailures;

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
/** 1 when codePoint is a combining mark drawn over the character before it, else 0. */
int FMUC_IsDiacriticalMark(dword codePoint);
/** The start of the UTF-8 character that contains position (back over continuation bytes); null for
 * null. */
const char *FMUC_FindUTF8Start(const char *position);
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
extern word OSDMenuSelectionBarRgn;
extern int32_t OSDMenuLastCursor;
extern word MessageBoxOSDRgn;
extern FontRecord OSDMenuFont_10, OSDMenuFont_12, OSDMenuFont_14, OSDMenuFont_16, OSDMenuFont_18,
        OSDMenuFont_20, OSDMenuFont_20B;

/* The text calls whose refusals OSDMenuUsableFont logs, and the refusals
 * logged so far (two bits per call: size, font not loaded). */
enum { OSDMENU_CALL_PUTS = 0, OSDMENU_CALL_GETW = 1 };
extern dword OSDMenuFontNotices;
/** The loaded standard font of size for a text call (OSDMENU_CALL_), or null; the first refusal of
 * each kind per call (a size that selects no font, a font not loaded) is logged once per run. */
FontRecord *OSDMenuUsableFont(int call, dword size);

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
/** 1 when the current menu has an item the cursor may rest on. */
int OSDMenuHasSelectableEntry(void);
/** The first selectable item after start (wrapping when the menu wraps), or -1. */
int OSDMenuFindNextSelectableEntry(int start);
/** The first selectable item before start (wrapping when the menu wraps), or -1. */
int OSDMenuFindPreviousSelectableEntry(int start);

/* ---- osdmenu: message box ----------------------------------------------- */

#define MESSAGEBOX_BUTTONS 5

/** The message box: its buttons, the highlighted one, title and text. */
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
/** The paint callback that OSDMenuUpdate calls, null when none is set. */
extern OSDMenuPaintFn OSDMenuPaintCallback;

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
/** Draws the cursor bar of one row, 34 pixels high, with its top-left corner at (x, y) of OSDRgn,
 * width pixels wide. */
void OSDMenuDrawCursor(dword x, dword y, dword width);
/** Keeps the cursor inside the visible window of ten rows. */
void OSDCalcIndices(void);
/** Draws the menu background (used by OSDMenuUpdate). */
void OSDDrawBackground(void);
/** Draws the title and subtitle (used by OSDMenuUpdate). */
void OSDDrawTitle(void);
/** Draws the button lines (used by OSDMenuUpdate). */
void OSDDrawButtons(void);
/** Draws the scroll bar (used by OSDMenuUpdate). */
void OSDDrawScrollBar(void);
/** The y of the scroll knob of the current menu, 0 when the list fits and the bar has none. */
int OSDScrollKnob(void);
/** Draws the visible rows with cursor, numbers, values and arrows (used by OSDMenuUpdate). */
void OSDDrawList(void);

/* What the menu's region shows since the last paint, for OSDMenuUpdate to compare with the menu
 * record: the frame (title, subtitle, options, buttons, fonts), the scroll knob and each row's
 * look, texts and the pixel blocks they were drawn in. */
enum { ROW_NUMBER = 0, ROW_NAME = 1, ROW_VALUE = 2, ROW_TEXTS = 3 };

/** How a row looks apart from its texts. */
typedef struct OSDRowLook {
	int32_t shown;  /* 1: an item of the menu, 0: an empty row past the items */
	int32_t cursor; /* 1: the cursor bar */
	int32_t arrows; /* 1: the value arrows */
	int32_t nameX;  /* where the name starts */
	dword color;    /* of the texts */
} OSDRowLook;

/** A row of the current menu as a paint draws it: its look and texts ("" where none is drawn). */
typedef struct OSDRow {
	OSDRowLook look;
	char number[16];
	const char *text[ROW_TEXTS];
} OSDRow;

/** A row as the region shows it. */
typedef struct OSDPaintedRow {
	OSDRowLook look;
	char text[ROW_TEXTS][128];
	PixelBox box[ROW_TEXTS];
} OSDPaintedRow;

/** A font as the region shows it: the record and what it held. */
typedef struct OSDPaintedFont {
	const FontRecord *font;
	const TapFile *file;
	const FontDef *fontDefs;
	dword glyphCount;
} OSDPaintedFont;

#define OSD_MENU_FONTS 6

typedef struct OSDPaintedMenu {
	int32_t valid;     /* 0: unknown, the next paint draws every part */
	int32_t rowsApart; /* 1: every row's pixels lie in its own band of the list */
	int32_t overlap;   /* 1: a text drawn reaches past its part (its row, the title's) */
	int32_t knob;      /* the scroll knob's y, 0 for the bar without knob */
	dword fontLoads;   /* FMUC_FontLoads at the paint */
	MenuRecord frame;  /* title, subtitle, options, buttons and fonts (not the items) */
	OSDPaintedFont fonts[OSD_MENU_FONTS];
	OSDPaintedRow rows[MENU_ROWS];
} OSDPaintedMenu;

extern OSDPaintedMenu OSDMenuPainted;

/** Row (0-9) of the current menu as a paint draws it. */
void OSDGetRow(int row, OSDRow *now);
/** Draws text t (ROW_NUMBER, ROW_NAME, ROW_VALUE) of row and keeps it with its pixel block in
 * OSDMenuPainted. */
void OSDDrawRowText(int row, const OSDRow *now, int t);
/** Draws row over the list's fill: cursor bar or separator, value arrows and texts; kept in
 * OSDMenuPainted (used by OSDDrawList and OSDRepaintList). */
void OSDDrawRow(int row);
/** Draws again what changed in the list since the last paint: the scroll bar when the knob moved,
 * a row whose look changed, and each changed text over what lies under it (used by
 * OSDMenuUpdate). */
void OSDRepaintList(void);

/* ---- osdmenu: layout ---------------------------------------------------- */

/* Where a paint of every part puts each piece of the menu, in pixels of
 * OSDRgn. The list box holds MENU_ROWS rows of OSD_ROW_PITCH lines from
 * OSD_LIST_TOP; the list's fill starts a line lower and ends above the last
 * row's separator. A row's band is its OSD_ROW_PITCH lines: the cursor bar
 * covers its first OSD_CURSOR_HEIGHT, on another row the list's fill runs
 * down to the separator, OSD_SEPARATOR_HEIGHT lines in the background's
 * colour. The damage-limited repaint puts back what lies under a text from
 * these same names, so a change here changes both alike. */
enum {
	OSD_SCREEN_WIDTH = 720,
	OSD_SCREEN_HEIGHT = 576,
	/* The list box. */
	OSD_LIST_X = 60,
	OSD_LIST_WIDTH = 600,
	OSD_LIST_TOP = 95,
	OSD_LIST_FILL_TOP = OSD_LIST_TOP + 1,
	OSD_ROW_PITCH = 37,
	OSD_LIST_BOTTOM = OSD_LIST_TOP + MENU_ROWS * OSD_ROW_PITCH, /* below the last band */
	OSD_LIST_FILL_END = OSD_LIST_BOTTOM - 2,                    /* below the list's fill */
	/* In a row's band. */
	OSD_CURSOR_HEIGHT = 34,
	OSD_CURSOR_TILE = 100, /* the bar is laid in tiles of its picture's width */
	OSD_SEPARATOR_Y = 35,
	OSD_SEPARATOR_HEIGHT = 2,
	OSD_TEXT_Y = 6,  /* the top of the row's texts */
	OSD_ARROW_Y = 10, /* the top of the value arrows */
	OSD_ARROW_WIDTH = 10,
	OSD_ARROW_HEIGHT = 15,
	/* The columns: numbers, names (further right behind numbers of three and
	 * four digits), the value column's arrows and text, the right end of the
	 * texts and the right arrow. */
	OSD_NUMBER_X = 71,
	OSD_NAME_X = 76,
	OSD_NAME_X_NUMBERED = 101,
	OSD_NAME_X_DIGIT = 10, /* further right per digit past two */
	OSD_ARROW_LEFT_DX = 20, /* from the value column */
	OSD_VALUE_DX = 45,      /* from the value column */
	OSD_TEXT_END = 645,
	OSD_ARROW_RIGHT_X = 640,
	/* The value columns with which each row's texts and arrows keep to its
	 * columns: right of the numbers, the left arrow inside the list. */
	OSD_VALUE_COLUMN_MIN = 102,
	OSD_VALUE_COLUMN_MAX = OSD_LIST_X + OSD_LIST_WIDTH - OSD_ARROW_WIDTH - OSD_ARROW_LEFT_DX,
	/* The scroll bar right of the list, and its knob's travel. */
	OSD_SCROLLBAR_X = 662,
	OSD_SCROLLBAR_Y = OSD_LIST_TOP,
	OSD_SCROLLBAR_HEIGHT = 368,
	OSD_KNOB_X = OSD_SCROLLBAR_X + 1,
	OSD_KNOB_TOP = 108,
	OSD_KNOB_TRAVEL = 321,
	OSD_KNOB_HEIGHT = 20,
	/* The title and subtitle above the list. */
	OSD_TITLE_X = 53,
	OSD_TITLE_Y = 37,
	OSD_SUBTITLE_Y = 49,
	OSD_SUBTITLE_GAP = 5,
	OSD_TITLE_END = 658,
	/* The rule above the button lines, the lines (buttons run left to right
	 * from OSD_BUTTONS_X, OSD_BUTTON_GAP apart) and the buttons' texts. */
	OSD_RULE_X = 50,
	OSD_RULE_Y = 479,
	OSD_RULE_WIDTH = 614,
	OSD_RULE_HEIGHT = 2,
	OSD_BUTTONS_X = 55,
	OSD_BUTTON_LINE_Y = 487,
	OSD_BUTTON_LINE_STEP = 24,
	OSD_BUTTON_GAP = 8,
	OSD_BUTTON_TEXT_DX = 2,
	OSD_BUTTON_TEXT_END = 670,
};

/** The band of row (0 to MENU_ROWS - 1): the list's width, OSD_ROW_PITCH lines. */
static inline PixelBox OSDRowBand(int row)
{
	PixelBox band = {OSD_LIST_X, OSD_LIST_TOP + OSD_ROW_PITCH * row, OSD_LIST_WIDTH,
	                 OSD_ROW_PITCH};
	return band;
}

/** Where a row's text starts (x, y: the top of its glyphs) and the x it must not pass. */
typedef struct OSDTextSpot {
	int32_t x, y, rightLimit;
} OSDTextSpot;

/** The spot of text t (ROW_NUMBER, ROW_NAME, ROW_VALUE) of row with look in menu. */
static inline OSDTextSpot OSDTextOrigin(const MenuRecord *menu, int row, const OSDRowLook *look,
                                        int t)
{
	OSDTextSpot spot;

	spot.y = OSDRowBand(row).y + OSD_TEXT_Y;
	if (t == ROW_NUMBER) {
		spot.x = OSD_NUMBER_X;
		spot.rightLimit = look->nameX - 1;
	} else if (t == ROW_NAME) {
		spot.x = look->nameX;
		spot.rightLimit = menu->hasValueColumn ? menu->valueColumnX : OSD_TEXT_END;
	} else {
		spot.x = menu->valueColumnX + OSD_VALUE_DX;
		spot.rightLimit = OSD_TEXT_END;
	}
	return spot;
}

enum { OSD_ARROW_LEFT = 0, OSD_ARROW_RIGHT = 1 };

/** The box of the value arrow on side (OSD_ARROW_LEFT, OSD_ARROW_RIGHT) of row in menu. */
static inline PixelBox OSDArrowBox(const MenuRecord *menu, int row, int side)
{
	PixelBox box = {side == OSD_ARROW_LEFT ? menu->valueColumnX + OSD_ARROW_LEFT_DX
	                                       : (int32_t)OSD_ARROW_RIGHT_X,
	                OSDRowBand(row).y + OSD_ARROW_Y, OSD_ARROW_WIDTH, OSD_ARROW_HEIGHT};
	return box;
}

/* ---- textenc: character sets and UTF-8 ---------------------------------- */

/* A text is a NUL-terminated byte string whose first byte may be a character-table selector
 * (below 0x20): 1 byte, 2 for 0x1F, 3 for 0x10. The selector 0x10 0x00 nn (ISO/IEC 8859-nn) holds
 * a NUL as its second byte, so a text that starts with 0x10 holds its three selector bytes: the
 * text goes on behind them, and a NUL as the third (0x10 0x00 0x00) ends it inside its selector.
 * The layer's own stores of texts (the language strings among them) keep the three bytes inside
 * each text's block. */

extern const word UTFLookupISO6937[96];
extern const word UTFLookupISO8859_1[96], UTFLookupISO8859_2[96], UTFLookupISO8859_3[96],
        UTFLookupISO8859_4[96], UTFLookupISO8859_5[96], UTFLookupISO8859_6[96],
        UTFLookupISO8859_7[96], UTFLookupISO8859_8[96], UTFLookupISO8859_9[96],
        UTFLookupISO8859_10[96], UTFLookupISO8859_11[96], UTFLookupISO8859_13[96],
        UTFLookupISO8859_14[96], UTFLookupISO8859_15[96], UTFLookupISO8859_16[96];
extern const char ISO6937DiacriticPairs[159];
extern const char ISO6937DiacriticUTF8[159];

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
/* The firmware kind, asked once. */
extern int FirstCall, UTFFirmware;

/* ---- textenc: UTF-8 string helpers -------------------------------------- */

extern const char AnsiUpper[30], AnsiLower[30];
extern const char UTF8Upper[64], UTF8Lower[64];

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

extern char puffer[1024];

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
