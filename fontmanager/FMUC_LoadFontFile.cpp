#include <string.h>

#include "wyvex_private.h"

#define MISSING_TEXT_SIZE 120

dword FMUC_FontLoads = 0;

static void showMissingFont(const char *fileName)
{
	char text[MISSING_TEXT_SIZE];

	/* A long file name is cut rather than written past the text. */
	strcpy(text, "failed to load ");
	strncat(text, fileName, sizeof(text) - strlen(text) - 1);
	/* The log names the folder looked in: a font put beside the plug-in, or
	 * in /ProgramFiles/Settings, is not found there. */
	LogEntryWyvexPrintf(1, "FontManager UC: %s (looked in %s)", text, FONT_FOLDER);
	ShowMessageWin(__tap_program_name__, text, "Please install the font", 300);
}

/* Font files come from users: the table must lie inside the file (its
 * bitmaps are checked when it is read). */
static int tableFits(dword glyphCount, dword fileLength)
{
	if (fileLength < UFNT_HEADER_SIZE)
		return 0;
	// Dividing the room after the header avoids the wrap that multiplying a huge glyph count could
	// cause.
	if (glyphCount > (fileLength - UFNT_HEADER_SIZE) / UFNT_FONTDEF_SIZE)
		return 0;
	// Keeps the byte size of the glyph cache table, computed later, within 32 bits.
	return glyphCount <= 0xFFFFFFFFu / sizeof(GlyphCacheEntry);
}

/* The name waits for the first lookup, which reads the tables; without room
 * for it they are read now. An entry still under this file's handle was left
 * by a font never released: the handle is this font's now. */
static int keepName(const FontRecord *font, const char *fileName)
{
	FontFileInfo *info = FMUC_FontFileOf(font);
	dword i;

	if (info)
		info->file = 0;
	if (strlen(fileName) >= FMUC_FONT_NAME)
		return 0;
	for (i = 0; i < FMUC_FONT_FILES; i++)
		if (!FMUC_FontFiles[i].file) {
			FMUC_FontFiles[i].file = font->fileHandle;
			strcpy(FMUC_FontFiles[i].name, fileName);
			FMUC_FontFiles[i].sortedTable = 0;
			return 1;
		}
	return 0;
}

int FMUC_LoadFontFile(const char *fileName, FontRecord *font)
{
	char magic[4] = {0, 0, 0, 0};
	dword fileLength;
	int32_t dirMark;

	if (!fileName || !fileName[0] || !font)
		return 0;
	FMUC_FontLoads++;
	TAP_MemSet(font, 0, sizeof(FontRecord));
	FMUC_ForgetMissingGlyphs(font);

	dirMark = HDD_TAP_PushDirMark();
	HDD_ChangeDir(FONT_FOLDER);
	if (!TAP_Hdd_Exist(fileName)) {
		showMissingFont(fileName);
		HDD_TAP_PopDirMark(dirMark);
		return 0;
	}
	font->fileHandle = TAP_Hdd_Fopen(fileName);
	HDD_TAP_PopDirMark(dirMark);
	if (!font->fileHandle) {
		LogEntryWyvexPrintf(1, "FontManager UC: failed to open '%s'", fileName);
		return 0;
	}

	TAP_Hdd_Fread(magic, 1, sizeof(magic), font->fileHandle);
	if (memcmp(magic, UFNT_MAGIC, sizeof(magic)) != 0) {
		TAP_Hdd_Fclose(font->fileHandle);
		font->fileHandle = 0;
		LogEntryWyvexPrintf(1, "FontManager UC: '%s' has invalid header", fileName);
		return 0;
	}
	TAP_Hdd_Fread(&font->glyphCount, sizeof(font->glyphCount), 1, font->fileHandle);
	fileLength = TAP_Hdd_Flen(font->fileHandle);
	if (!tableFits(font->glyphCount, fileLength)) {
		LogEntryWyvexPrintf(1, "FontManager UC: '%s' is too short for its %u glyphs",
		                    fileName, font->glyphCount);
		TAP_Hdd_Fclose(font->fileHandle);
		TAP_MemSet(font, 0, sizeof(FontRecord));
		return 0;
	}

	if (keepName(font, fileName))
		return 1;
	return FMUC_ReadFontTables(font, fileName);
}
