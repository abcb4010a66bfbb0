/* wyvex_private.h: the layer's own declarations, for its sources and its
 * tests; not installed, not part of the SDK. What a plug-in calls is in
 * wyvex.h, which this header includes. Everything here may change in any
 * version: the journal's helpers, the parts of a menu paint, the font
 * manager's caches, the firmware addresses found and the tables behind the
 * text functions. */
#ifndef WYVEX_PRIVATE_H
#define WYVEX_PRIVATE_H

#include "wyvex.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- timekeeping: firmware time-zone block ----------------------------- */

/** Decodes a firmware time-setting block for the receiver's system type; 1 or 0. */
int FlashTimeDecode(const void *block, FlashTimeRecord *record);
/** Decodes a time-setting block of an ST_TMSS receiver; returns 1. */
int FlashTimeDecode_ST_TMSS(const void *block, FlashTimeRecord *record);
/** Decodes a time-setting block of an ST_TMST receiver; returns 1. */
int FlashTimeDecode_ST_TMST(const void *block, FlashTimeRecord *record);
/** Decodes a time-setting block of an ST_TMSC receiver; returns 1. */
int FlashTimeDecode_ST_TMSC(const void *block, FlashTimeRecord *record);

/* ---- timekeeping: firmware symbol lookup ------------------------------- */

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

/* The loaded image of FirmwareTMS.dat (null until loaded), its length and
 * whether the one read of the file delivered it. */
extern byte *FirmwareDatImage;
extern dword FirmwareDatLength;
extern int FirmwareDatReadOk;
/* The system type of the receiver's record, 0 until a record matched. */
extern int KnownSystemType;

/* ---- timekeeping: remote key translation ------------------------------- */

extern TapEventHandlerFn Original_TAP_EventHandler;
/** The event handler the firmware calls while the hook is in: translates the key code and calls the
 * plug-in's handler. */
dword KeyTranslateHook(word event, dword param1, dword param2);

/* ---- settings: directory stack ----------------------------------------- */

#define TAPDIR_DEPTH 16
#define TAPDIR_SLOT 200

extern char TAPDirStack[TAPDIR_DEPTH][TAPDIR_SLOT];
extern int32_t TAPDirStackDepth;
/* TAP_Hdd_ChangeDir's success value, learnt on the first change. */
extern int ReturnTypeToBeChecked, ChDirSuccessful;

/* ---- settings: INI engine ---------------------------------------------- */

extern char *INIBuffer;
extern dword BufferSize;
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
 * every point where a save can stop; the code points here, and the one
 * place that decides what an open or a save does with what it finds is the
 * table of INIJournalAction.
 *
 * A save writes the new text first to a journal beside the file, NAME.new:
 * a header of INI_JOURNAL_HEADER bytes, then the text. The header holds
 * INI_JOURNAL_WHOLE, the text's length, the time of the save (packed as Now
 * gives it) and the CRC-32 of those 16 bytes and the text, all 32-bit
 * little-endian. The journal is read back; then its first bytes become
 * INI_JOURNAL_MARKED (the CRC is taken with INI_JOURNAL_WHOLE in their
 * place), read back too; only then is the file removed, written anew and
 * read back; then the journal is removed. Where a save stops, the folder
 * holds:
 *   - before the journal is whole: the old file and a torn journal (empty,
 *     or starting with the mark), which the next open removes;
 *   - from the whole journal until it is marked: the old file (or none, on
 *     a first save) and the whole journal: the save had not touched the
 *     file, so the next open keeps whatever file is there and removes the
 *     journal (the save is undone);
 *   - from the mark until the new file is proved: the old file, no file, or
 *     the start of the new text (a write that fails removes what it
 *     wrote), and the marked journal;
 *   - at the journal's removal: the new file and the marked journal.
 * The next open (INIFinishSave, before anything reads the file) writes a
 * marked journal into the file only where the file is missing or is the
 * start of the journal's text, logging which file and the time of the save;
 * any other file stays and the journal goes. Looking for a file removes
 * nothing: a journal that finishes nothing beside no file stays until a save
 * into its place removes it. The files cannot tell one case
 * apart: after a cut from the mark on, an owner who deletes the file, or
 * edits it so that it is the start of the saved text (a last line deleted,
 * the file cut short), before the next start, gets the saved text back. A
 * journal whose removal fails once the file is proved is marked spent
 * (INI_JOURNAL_SPENT) and finishes nothing. While a marked journal cannot
 * be written into its file (a full disk), its text is the file's content
 * for INIOpenFile, which logs that once, and a save fails. The first bytes
 * show a journal is ours: a file in the journal's place that does not start
 * with the mark (and is not a journal of the earlier form) is never removed
 * or written over, and a save that finds one fails with a log line. What
 * cannot be read now (a failing call, no memory) is neither removed nor
 * written over, and nothing is read from it. A close that fails leaves what
 * was written through it to be lost at the next power cut: the host cannot
 * say, so a save cannot keep that data (see SDK.md).
 *
 * Journals of earlier builds are finished the same way, as marked ones
 * (those builds removed the file without a mark first): INI_JOURNAL_BUILT
 * with a 16-byte header (no time), and the text followed by a trailer of
 * INI_JOURNAL_TRAILER bytes: "\0WyvexJ\0", the text's length and its CRC-32. */
#define INI_JOURNAL_SUFFIX ".new"
#define INI_JOURNAL_MARK "\0WyvexJ"
#define INI_JOURNAL_MARK_LENGTH 7
#define INI_JOURNAL_WHOLE INI_JOURNAL_MARK "2"
#define INI_JOURNAL_MARKED INI_JOURNAL_MARK "3"
#define INI_JOURNAL_SPENT INI_JOURNAL_MARK "0"
#define INI_JOURNAL_BUILT INI_JOURNAL_MARK "1"
#define INI_JOURNAL_MAGIC_LENGTH 8
#define INI_JOURNAL_LENGTH_AT 8
#define INI_JOURNAL_TIME_AT 12
#define INI_JOURNAL_CRC_AT 16
#define INI_JOURNAL_HEADER 20
#define INI_JOURNAL_BUILT_HEADER 16
#define INI_JOURNAL_TRAILER 16

/* What INIWriteFile did. */
enum { INIWRITE_Done = 1, INIWRITE_Failed = 0, INIWRITE_NotRemoved = -1, INIWRITE_InTheWay = -2 };
/* What is in a journal's place (INIJudgeJournal): the rows of the decision. */
enum {
	INIJOURNAL_None = 0,   /* no file of the journal's name */
	INIJOURNAL_Spent = 1,  /* empty, torn or spent: holds nothing to finish */
	INIJOURNAL_Whole = 2,  /* whole, not yet marked: the file was not touched */
	INIJOURNAL_Marked = 3, /* whole and marked (or of an earlier build): the file may be gone */
	INIJOURNAL_Unreadable = 4, /* cannot be read now (a failing call, no memory) */
	INIJOURNAL_NotOurs = 5,    /* a file or folder that is no journal of ours */
	INIJOURNAL_STATES = 6
};
/* What is in the file's place, set against a journal's text (INIJudgeFile): the
 * columns. */
enum {
	INIFILE_Missing = 0,    /* no file of the name */
	INIFILE_Start = 1,      /* the start of the text, shorter than it (an empty file too) */
	INIFILE_Text = 2,       /* the text, byte for byte */
	INIFILE_Other = 3,      /* anything else */
	INIFILE_Unreadable = 4, /* there, but cannot be read now, or no file (a folder) */
	INIFILE_STATES = 5
};
/* What an open or a save does (INIJournalAction). */
enum {
	INIACTION_Read = 0,   /* the file is read (or saved over) as it is */
	INIACTION_Finish = 1, /* the journal's text is written into the file, then the journal goes;
	                         while that write fails, the journal's text is read instead */
	INIACTION_Drop = 2,   /* the journal goes; the file is read as it is */
	INIACTION_Refuse = 3  /* nothing is read, removed or written */
};
/* What INIFinishSave found and did. */
enum {
	INIFINISH_Nothing = 1,     /* nothing pending: read the file as it is */
	INIFINISH_Finished = 2,    /* a cut-short save was finished or a dead journal removed */
	INIFINISH_Pending = 0,     /* a marked journal could not be written into the file now */
	INIFINISH_Unreadable = -1, /* a journal or its file cannot be read now: read neither */
	INIFINISH_InTheWay = -2    /* the journal's name holds a file that is not ours, or one
	                              of ours that cannot be removed: no save can start */
};

/** Writes fileName followed by suffix into name (a folder slot); 0 when it would not fit. */
int INISideName(char *name, const char *fileName, const char *suffix);
/** The CRC-32 (as zip and PNG have it) of length bytes of data, continuing crc (0 to start). */
dword INIChecksum(dword crc, const char *data, dword length);
/** The 32-bit little-endian value at at. */
dword INIGet32(const char *at);
/** Whether name is there in the current folder: a failing call never makes a file look missing
 * (an Exist of 0 is believed only when an open fails too). */
int INIIsThere(const char *name);
/** The length of an open file; 0 when it cannot be known now. A length of 0 is believed only when
 * no byte can be read and a second open of name agrees, so that failing calls never make a file
 * look empty. */
int INIFileLength(TapFile *file, const char *name, dword *length);
/** Judges a file of the current folder against text (INIFILE_). */
int INIJudgeFile(const char *name, const char *text, dword textLength);
/** The action of the journal note for a journal state and a file state (INIACTION_). */
int INIJournalAction(int journal, int file);
/** Removes a journal of the current folder; 0 when it stays (it is then marked spent). */
int INIDropJournal(const char *name);
/** Writes the INI_JOURNAL_HEADER bytes of the journal of a text saved at time (packed). */
void INIJournalHeader(char *header, const char *text, dword length, dword time);
/** Judges total bytes held in memory as a journal (INIJOURNAL_ other than None and
 * Unreadable); for a whole or marked one, *at and *length give its text and *time its save's
 * packed time (0 when the journal does not say). */
int INIJournalText(const char *bytes, dword total, dword *at, dword *length, dword *time);
/** Judges the journal name of the current folder (INIJOURNAL_); when whole or marked, *text gets
 * its text (a host block with a NUL behind it, the caller frees it) and *time its save's time. */
int INIJudgeJournal(const char *name, char **text, dword *length, dword *time);
/** Marks the whole journal name (of a text of length bytes) of the current folder as one whose
 * file may go; 1 when the journal is proved whole and marked. */
int INIMarkJournal(const char *name, dword length);
/** Writes head and then text into a file of the current folder: INIWRITE_Done when it holds
 * exactly that, _Failed when writing or reading back failed, _NotRemoved when replace is set and
 * the old file could not be removed (it is untouched), _InTheWay when replace is 0 and the name
 * is taken. */
int INIWriteFile(const char *name, const char *head, dword headLength, const char *text,
                 dword length, int replace);
/** Finishes a save of fileName cut short in the current folder as INIJournalAction says
 * (INIFINISH_); with INIFINISH_Pending and text not null, *text and *length get the journal's
 * text (the caller frees it). */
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
/* The host call that made the last read of the engine fail (its name), or null. */
extern const char *INIFailedCall;
/* 1 while the open buffer's text stops at a NUL byte before the end of its file: a save would
 * drop the bytes after it, so none is made. */
extern int INIBufferPartial;

/* ---- settings: language strings ---------------------------------------- */

extern char *LangStrings;
extern dword *LangStringPtr;
extern dword LangNrStrings;
/** Finds in the open INI file, in one pass, where the value of each of count texts starts (the key
 * "language_%3.3d", else the fallback's when that value is empty), as INIGetString would: found[i]
 * is its offset in INIBuffer, 0 for none. 0 when the pass cannot take the text or the codes (the
 * text must end with a line end; codes are two lower-case letters, fallback may be null). */
int LangFindTexts(const char *language, const char *fallback, dword count, dword *found);

/* ---- osdmenu: artwork --------------------------------------------------- */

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

/* ---- fontmanager: UFNT fonts -------------------------------------------- */

/* The plug-in's name record (defined by the plug-in): the message window
 * about a missing font uses it as its title. */
extern const char __tap_program_name__[64];

#define UFNT_MAGIC "UFNT"
#define UFNT_HEADER_SIZE 8
#define UFNT_FONTDEF_SIZE 12

#ifdef __cplusplus
static_assert(sizeof(FontDef) == UFNT_FONTDEF_SIZE, "FontDef is the file's 12 bytes");
#endif

/** Counts the calls of FMUC_LoadFontFile that got a record to load into. A font freed and loaded
 * again into the same record may get back the same file handle and blocks: what must know whether
 * a record still holds the font it drew with compares this count, not the record's addresses. */
extern dword FMUC_FontLoads;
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

/* A cached glyph's bitmap block holds, behind its width x height coverage
 * bytes (and a byte to the next even address), the glyph's ink box: the
 * first and last rows and columns whose coverage is not 0 (the first row
 * past the last when it has none), noted when the glyph is read so that a
 * draw skips the empty margins. */
typedef struct GlyphInk {
	word firstRow, lastRow, firstColumn, lastColumn;
} GlyphInk;

#define FMUC_GLYPH_INK (sizeof(GlyphInk) + 1)

/** The ink box behind the bitmap of a glyph of the cache. */
static inline GlyphInk *FMUC_GlyphInkOf(const GlyphCacheEntry *glyph)
{
	return (GlyphInk *)(void *)(glyph->bitmap +
	                            (((dword)glyph->width * glyph->height + 1) & ~1u));
}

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

/** Counts the draws and lookups that left a glyph or a whole text out for want of memory or of a
 * file read: a later draw of the same text may show more. */
extern dword FMUC_DrawFailures;
/** 1 when codePoint is a combining mark drawn over the character before it, else 0. */
int FMUC_IsDiacriticalMark(dword codePoint);
/** The start of the UTF-8 character that contains position (back over continuation bytes); null for
 * null. */
const char *FMUC_FindUTF8Start(const char *position);

/* The pieces of a draw, for FMUC_PutStringAA and FMUC_PutChangedGlyphs. */

/** The text a draw shows: a copy in UTF-8 (a text in a character table converted, its selector
 * left out) with MakeValidFileName applied, to be freed with TAP_MemFree; null without memory. */
char *FMUC_TextCopy(const char *text);

/* The glyphs of one draw, looked up once for measuring and composing. A
 * longer text keeps the rest of its characters to be looked up as drawn. */
#define FMUC_RUN_GLYPHS 96

typedef struct GlyphRun {
	GlyphCacheEntry *glyph[FMUC_RUN_GLYPHS]; /* null for a character without a glyph */
	byte mark[FMUC_RUN_GLYPHS];              /* 1: a mark over the glyph before it */
	int count;
	const char *rest; /* the first character not in the list */
	dword width, height;
} GlyphRun;

/** What a caller knows of the pixels under a text: each row of plain (but in the boxes of avoid)
 * is one colour. */
typedef struct FMUC_Under {
	const PixelBox *plain;
	const PixelBox *avoid;
	int avoids;
} FMUC_Under;

/** FMUC_PutStringAA, told what lies under the text (null: nothing known); a text whose pixels
 * lie on rows of one colour blends each row through that colour's blends. */
void FMUC_DrawText(word region, dword x, dword y, dword rightLimit, const char *text,
                   dword foreground, FontRecord *font, byte fitMode, byte align,
                   const FMUC_Under *under);

/** Looks up the glyphs of UTF-8 text in font and measures it as FMUC_GetStringWidth and
 * FMUC_GetStringHeight do, in one walk. */
void FMUC_LookUpGlyphs(GlyphRun *run, const char *text, FontRecord *font);

/** Pixels a text is composed into: stride x rows of them, holding the text block's columns from
 * column and its rows from row; the text block is width x height pixels (glyphs are cut there).
 * plainRows: each row of pixels is one colour and no two glyphs composed touch the same pixel. */
typedef struct TextBlock {
	dword *pixels;
	int32_t stride, rows, column, row, width, height;
	int32_t plainRows;
} TextBlock;

/** Blends glyphs first to end - 1 of run (the rest of the text too when end reaches the list's end)
 * in foreground over the pixels of b, each where a draw of the whole run puts it. */
void FMUC_ComposeGlyphs(const TextBlock *b, const GlyphRun *run, int first, int end,
                        dword foreground, FontRecord *font);

/** Draws, where FMUC_PutStringAA drew text before, the glyphs in which text differs from it, left
 * aligned: the pixels of the changed glyphs' columns are taken from under(box), a block of that
 * box's pixels as they are with no text, each row of one colour (null when it cannot give one),
 * blended and written back, and FMUC_LastTextBox set as FMUC_PutStringAA sets it. 0, having drawn
 * nothing, when the change cannot be drawn so: a text cut to fit or not drawn, a mark or more than
 * FMUC_RUN_GLYPHS glyphs in the change, no block from under. */
int FMUC_PutChangedGlyphs(word region, dword x, dword y, dword rightLimit, const char *before,
                          const char *text, dword foreground, FontRecord *font,
                          dword *(*under)(const PixelBox *box));

/* ---- osdmenu: menu model ------------------------------------------------ */

extern word OSDMenuSelectionBarRgn;
extern int32_t OSDMenuLastCursor;
extern word MessageBoxOSDRgn;
/* The text calls whose refusals OSDMenuUsableFont logs, and the refusals
 * logged so far (two bits per call: size, font not loaded). */
enum { OSDMENU_CALL_PUTS = 0, OSDMENU_CALL_GETW = 1 };
extern dword OSDMenuFontNotices;
/** The loaded standard font of size for a text call (OSDMENU_CALL_), or null; the first refusal of
 * each kind per call (a size that selects no font, a font not loaded) is logged once per run. */
FontRecord *OSDMenuUsableFont(int call, dword size);

/* ---- osdmenu: keys and navigation --------------------------------------- */

/** 1 when the current menu has an item the cursor may rest on. */
int OSDMenuHasSelectableEntry(void);
/** The first selectable item after start (wrapping when the menu wraps), or -1. */
int OSDMenuFindNextSelectableEntry(int start);
/** The first selectable item before start (wrapping when the menu wraps), or -1. */
int OSDMenuFindPreviousSelectableEntry(int start);

/* ---- osdmenu: message box ----------------------------------------------- */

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

/* ---- osdmenu: rendering ------------------------------------------------- */

/** The paint callback that OSDMenuUpdate calls, null when none is set. */
extern OSDMenuPaintFn OSDMenuPaintCallback;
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
/** Draws over text t of row, as OSDMenuPainted keeps it, only the glyphs in which now's differs
 * (FMUC_PutChangedGlyphs), and keeps it as OSDDrawRowText does; 0, having drawn nothing, when it
 * must be taken off and drawn whole. */
int OSDRedrawRowText(int row, const OSDRow *now, int t);
/** Keeps text t of row, just drawn, with the block FMUC_LastTextBox gives in OSDMenuPainted, and
 * notes a block that reaches into the next row. */
void OSDNoteRowText(int row, const OSDRow *now, int t);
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
	OSD_TEXT_Y = 6,   /* the top of the row's texts */
	OSD_ARROW_Y = 10, /* the top of the value arrows */
	OSD_ARROW_WIDTH = 10,
	OSD_ARROW_HEIGHT = 15,
	/* The columns: numbers, names (further right behind numbers of three and
	 * four digits), the value column's arrows and text, the right end of the
	 * texts and the right arrow. */
	OSD_NUMBER_X = 71,
	OSD_NAME_X = 76,
	OSD_NAME_X_NUMBERED = 101,
	OSD_NAME_X_DIGIT = 10,  /* further right per digit past two */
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

/* The colours of the list's fill and of the background (and the row
 * separators). */
#define OSD_LIST_FILL_COLOR 0xFF1E1E1Eu
#define OSD_BACKGROUND_COLOR 0xFF101010u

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

extern const word UTFLookupISO6937[96];
extern const word UTFLookupISO8859_1[96], UTFLookupISO8859_2[96], UTFLookupISO8859_3[96],
        UTFLookupISO8859_4[96], UTFLookupISO8859_5[96], UTFLookupISO8859_6[96],
        UTFLookupISO8859_7[96], UTFLookupISO8859_8[96], UTFLookupISO8859_9[96],
        UTFLookupISO8859_10[96], UTFLookupISO8859_11[96], UTFLookupISO8859_13[96],
        UTFLookupISO8859_14[96], UTFLookupISO8859_15[96], UTFLookupISO8859_16[96];
extern const char ISO6937DiacriticPairs[159];
extern const char ISO6937DiacriticUTF8[159];
/* The firmware kind, asked once. */
extern int FirstCall, UTFFirmware;

/* ---- textenc: UTF-8 string helpers -------------------------------------- */

extern const char AnsiUpper[30], AnsiLower[30];
extern const char UTF8Upper[64], UTF8Lower[64];

/* ---- diag: log, console, checked allocation ----------------------------- */

extern char puffer[1024];

#ifdef __cplusplus
}
#endif

#endif
