#include <string.h>

#include "wyvex_private.h"

/* Font files come from users: every bitmap must lie inside the file, or
 * later reads would fill memory from beyond it. The same look finds whether
 * the table is in code point order, so that a lookup can halve it to find a
 * code point's first entry, the one a search in file order finds. */
static const FontDef *firstBitmapOutside(const FontRecord *font, dword fileLength, int *sorted,
                                         dword *bitmapsEnd)
{
	const FontDef *def = font->fontDefs, *end = def + font->glyphCount;
	dword size, previous = 0;

	*sorted = 1;
	*bitmapsEnd = UFNT_HEADER_SIZE + font->glyphCount * UFNT_FONTDEF_SIZE;
	for (; def < end; def++) {
		size = (dword)def->width * def->height;
		if (def->bitmapOffset > fileLength || size > fileLength - def->bitmapOffset)
			return def;
		if (def->bitmapOffset + size > *bitmapsEnd)
			*bitmapsEnd = def->bitmapOffset + size;
		if (def->codePoint < previous)
			*sorted = 0;
		previous = def->codePoint;
	}
	return 0;
}

/* The overhang table is taken only as the file's builder wrote it: the
 * trailer's magic and glyph count, the table wholly behind the last bitmap
 * and filling the file to its end, code points rising, each glyph drawn at
 * least one column left of the pen. Anything else at the end of a file
 * (bytes another builder left there) is not an overhang table, and the
 * glyphs are drawn from the pen as in a file without one. */
static int overhangsValid(const GlyphOverhang *table, dword count)
{
	dword i;

	for (i = 0; i < count; i++)
		if (!table[i].left || table[i].reserved ||
		    (i && table[i].codePoint <= table[i - 1].codePoint))
			return 0;
	return 1;
}

static void readOverhangs(FontRecord *font, const char *fileName, dword fileLength,
                          dword bitmapsEnd)
{
	FontFileInfo *info = FMUC_FontFileOf(font);
	byte trailer[UFNT_OVERHANG_TRAILER];
	dword count, glyphs, bytes;
	GlyphOverhang *table;

	if (!info || fileLength - bitmapsEnd < UFNT_OVERHANG_TRAILER)
		return;
	TAP_Hdd_Fseek(font->fileHandle, fileLength - UFNT_OVERHANG_TRAILER, SEEK_ORIGIN_START);
	if (TAP_Hdd_Fread(trailer, 1, sizeof(trailer), font->fileHandle) != sizeof(trailer) ||
	    memcmp(trailer + 8, UFNT_OVERHANG_MAGIC, 8) != 0)
		return;
	memcpy(&count, trailer, sizeof(count));
	memcpy(&glyphs, trailer + 4, sizeof(glyphs));
	if (glyphs != font->glyphCount || count == 0 || count > font->glyphCount ||
	    count > (fileLength - bitmapsEnd - UFNT_OVERHANG_TRAILER) / UFNT_OVERHANG_ENTRY ||
	    count * UFNT_OVERHANG_ENTRY != fileLength - bitmapsEnd - UFNT_OVERHANG_TRAILER) {
		LogEntryWyvexPrintf(1, "FontManager UC: '%s' has a damaged overhang table",
		                    fileName);
		return;
	}
	bytes = count * sizeof(GlyphOverhang);
	table = (GlyphOverhang *)FMUC_ReserveMemory("FMUC_LoadFontFile Overhangs", bytes);
	if (!table) {
		/* The glyphs are drawn from the pen: the text stays whole. */
		FMUC_DrawFailures++;
		return;
	}
	TAP_Hdd_Fseek(font->fileHandle, bitmapsEnd, SEEK_ORIGIN_START);
	if (TAP_Hdd_Fread(table, UFNT_OVERHANG_ENTRY, count, font->fileHandle) != count ||
	    !overhangsValid(table, count)) {
		LogEntryWyvexPrintf(1, "FontManager UC: '%s' has a damaged overhang table",
		                    fileName);
		FMUC_FreeMemory("FMUC_LoadFontFile Overhangs", table);
		return;
	}
	info->overhangs = table;
	info->overhangCount = count;
}

static int refuse(FontRecord *font)
{
	FontFileInfo *info = FMUC_FontFileOf(font);

	FMUC_ForgetFontFile(info);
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
	dword fileLength, bitmapsEnd;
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
	fileLength = TAP_Hdd_Flen(font->fileHandle);
	outside = firstBitmapOutside(font, fileLength, &sorted, &bitmapsEnd);
	if (outside) {
		LogEntryWyvexPrintf(1, "FontManager UC: glyph %x of '%s' lies outside the file",
		                    outside->codePoint, fileName);
		return refuse(font);
	}
	info = FMUC_FontFileOf(font);
	if (info)
		info->sortedTable = sorted ? font->fontDefs : 0;
	readOverhangs(font, fileName, fileLength, bitmapsEnd);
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
