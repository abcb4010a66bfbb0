#include "wyvex_private.h"

/* Font files come from users: every bitmap must lie inside the file, or
 * later reads would fill memory from beyond it. The same look finds whether
 * the table is in code point order, so that a lookup can halve it to find a
 * code point's first entry, the one a search in file order finds. */
static const FontDef *firstBitmapOutside(const FontRecord *font, dword fileLength, int *sorted)
{
	const FontDef *def = font->fontDefs, *end = def + font->glyphCount;
	dword size, previous = 0;

	*sorted = 1;
	for (; def < end; def++) {
		size = (dword)def->width * def->height;
		if (def->bitmapOffset > fileLength || size > fileLength - def->bitmapOffset)
			return def;
		if (def->codePoint < previous)
			*sorted = 0;
		previous = def->codePoint;
	}
	return 0;
}

static int refuse(FontRecord *font)
{
	FontFileInfo *info = FMUC_FontFileOf(font);

	if (info)
		info->file = 0;
	if (font->fontDefs)
		FMUC_FreeMemory("FMUC_LoadFontFile FontDef", font->fontDefs);
	TAP_Hdd_Fclose(font->fileHandle);
	TAP_MemSet(font, 0, sizeof(FontRecord));
	return 0;
}

static int readFontDefs(FontRecord *font, const char *fileName)
{
	dword bytes = font->glyphCount * sizeof(FontDef);
	const FontDef *outside;
	FontFileInfo *info;
	int sorted;

	font->fontDefs = (FontDef *)FMUC_ReserveMemory("FMUC_LoadFontFile FontDef", bytes);
	if (!font->fontDefs) {
		/* The whole record, not just the handle: a font that holds
		 * nothing leaves an empty record, with no glyph count. */
		LogEntryWyvexPrintf(
		        1,
		        "FontManager UC: failed to allocate %d bytes for the FontDef table of '%s'",
		        bytes, fileName);
		return refuse(font);
	}
	TAP_Hdd_Fseek(font->fileHandle, UFNT_HEADER_SIZE, SEEK_ORIGIN_START);
	if (TAP_Hdd_Fread(font->fontDefs, UFNT_FONTDEF_SIZE, font->glyphCount, font->fileHandle) !=
	    font->glyphCount) {
		LogEntryWyvexPrintf(1, "FontManager UC: '%s' is too short for its %u glyphs",
		                    fileName, font->glyphCount);
		return refuse(font);
	}
	outside = firstBitmapOutside(font, TAP_Hdd_Flen(font->fileHandle), &sorted);
	if (outside) {
		LogEntryWyvexPrintf(1, "FontManager UC: glyph %x of '%s' lies outside the file",
		                    outside->codePoint, fileName);
		return refuse(font);
	}
	info = FMUC_FontFileOf(font);
	if (info)
		info->sortedTable = sorted ? font->fontDefs : 0;
	return 1;
}

int FMUC_ReadFontTables(FontRecord *font, const char *fileName)
{
	dword entries, bytes;
	GlyphCacheEntry **block;

	if (!font || !font->fileHandle || font->fontDefs)
		return 0;
	if (!readFontDefs(font, fileName))
		return 0;
	font->cachedGlyphCount = 0;

	entries = font->glyphCount < FMUC_CACHE_BLOCK ? font->glyphCount : FMUC_CACHE_BLOCK;
	bytes = sizeof(GlyphCacheEntry *) + entries * sizeof(GlyphCacheEntry);
	block = (GlyphCacheEntry **)FMUC_ReserveMemory("FMUC_LoadFontFile GlyphCache", bytes);
	if (!block) {
		LogEntryWyvexPrintf(1,
		                    "FontManager UC: failed to allocate %d bytes for the FontCache "
		                    "table of '%s'",
		                    bytes, fileName);
		return 0;
	}
	*block = 0;
	font->glyphCache = (GlyphCacheEntry *)(block + 1);
	return 1;
}
