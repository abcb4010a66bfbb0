/*
 * Opens a font from the font folder and fills the record with its glyph table, an open file handle
 * and an empty glyph cache. Bitmaps are not read here: FMUC_GetGlyphData fetches each one through
 * the handle on first use, so the file stays open until FMUC_FreeFontFile. The glyph count and the
 * bitmap offsets are checked against the file length before lookups rely on them.
 */
#include <string.h>

#include "wyvex.h"

#define MISSING_TEXT_SIZE 120

static void showMissingFont(const char *fileName)
{
	char text[MISSING_TEXT_SIZE];

	/* A long file name is cut rather than written past the text. */
	strcpy(text, "failed to load ");
	strncat(text, fileName, sizeof(text) - strlen(text) - 1);
	LogEntryWyvexPrintf(1, "FontManager UC: %s", text);
	ShowMessageWin(__tap_program_name__, text, "Please install the font", 300);
}

/* Font files come from users: the table and every bitmap must lie inside the
 * file, or later reads would fill memory from beyond it. */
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

static const FontDef *firstBitmapOutside(const FontRecord *font, dword fileLength)
{
	const FontDef *def;
	dword size, i;

	for (i = 0; i < font->glyphCount; i++) {
		def = &font->fontDefs[i];
		size = (dword)def->width * def->height;
		// The offset is tested first so that the subtraction cannot wrap. In a file of 1000 bytes,
		// offset 990 leaves 10, so a bitmap of 20 is refused.
		if (def->bitmapOffset > fileLength || size > fileLength - def->bitmapOffset)
			return def;
	}
	return 0;
}

// Needs an open file handle; fontDefs may still be null, as it is when the table check fails.
static int refuse(FontRecord *font)
{
	if (font->fontDefs)
		FMUC_FreeMemory("FMUC_LoadFontFile FontDef", font->fontDefs);
	TAP_Hdd_Fclose(font->fileHandle);
	TAP_MemSet(font, 0, sizeof(FontRecord));
	return 0;
}

int FMUC_LoadFontFile(const char *fileName, FontRecord *font)
{
	char magic[4] = {0, 0, 0, 0};
	const FontDef *outside;
	dword fileLength, bytes;

	if (!fileName || !fileName[0] || !font)
		return 0;
	// The old contents are overwritten, not freed: a record that holds a font must go through
	// FMUC_FreeFontFile first.
	TAP_MemSet(font, 0, sizeof(FontRecord));
	FMUC_ForgetMissingGlyphs(font);

	HDD_TAP_PushDir();
	HDD_ChangeDir(FONT_FOLDER);
	if (!TAP_Hdd_Exist(fileName)) {
		showMissingFont(fileName);
		HDD_TAP_PopDir();
		return 0;
	}
	font->fileHandle = TAP_Hdd_Fopen(fileName);
	// The font folder matters only for the open; later reads go through the handle.
	HDD_TAP_PopDir();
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
		return refuse(font);
	}

	bytes = font->glyphCount * sizeof(FontDef);
	font->fontDefs = (FontDef *)FMUC_ReserveMemory("FMUC_LoadFontFile FontDef", bytes);
	if (!font->fontDefs) {
		/* The whole record, not just the handle: a load that holds nothing
		 * leaves an empty record, with no glyph count from the header. */
		TAP_Hdd_Fclose(font->fileHandle);
		TAP_MemSet(font, 0, sizeof(FontRecord));
		LogEntryWyvexPrintf(
		        1,
		        "FontManager UC: failed to allocate %d bytes for the FontDef table of '%s'",
		        bytes, fileName);
		return 0;
	}
	if (TAP_Hdd_Fread(font->fontDefs, UFNT_FONTDEF_SIZE, font->glyphCount, font->fileHandle) !=
	    font->glyphCount) {
		LogEntryWyvexPrintf(1, "FontManager UC: '%s' is too short for its %u glyphs",
		                    fileName, font->glyphCount);
		return refuse(font);
	}
	outside = firstBitmapOutside(font, fileLength);
	if (outside) {
		LogEntryWyvexPrintf(1, "FontManager UC: glyph %x of '%s' lies outside the file",
		                    outside->codePoint, fileName);
		return refuse(font);
	}
	font->cachedGlyphCount = 0;

	// One entry per glyph is enough, as a code point is cached at most once.
	bytes = font->glyphCount * sizeof(GlyphCacheEntry);
	font->glyphCache =
	        (GlyphCacheEntry *)FMUC_ReserveMemory("FMUC_LoadFontFile GlyphCache", bytes);
	if (!font->glyphCache) {
		LogEntryWyvexPrintf(1,
		                    "FontManager UC: failed to allocate %d bytes for the FontCache "
		                    "table of '%s'",
		                    bytes, fileName);
		return 0;
	}
	return 1;
}
