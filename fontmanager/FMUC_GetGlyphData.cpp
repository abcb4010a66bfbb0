#include <stdint.h>
#include <string.h>

#include "wyvex_private.h"

/* Where each recently used (font, code point) sits in its font's cache. Every
 * repaint looks up each character of every text, and a search of the cache
 * costs as many steps as the font has glyphs in use. A hint is only ever
 * trusted after checking that its entry holds the code point, and a code
 * point is cached at most once, so a stale or colliding hint (a font freed,
 * reloaded or moved) can only miss, never give another entry. */
#define GLYPH_HINTS 1024

static word glyphHints[GLYPH_HINTS];

static dword hintSlot(const FontRecord *font, dword codePoint)
{
	dword f = (dword)((uintptr_t)font / sizeof(FontRecord));

	return (codePoint * 0x9E3779B1u ^ f * 0x85EBCA77u) >> 22 & (GLYPH_HINTS - 1);
}

static void hint(const FontRecord *font, dword codePoint, dword index)
{
	if (index <= 0xFFFF)
		glyphHints[hintSlot(font, codePoint)] = (word)index;
}

/* A hint is checked before it is trusted. A code point the hint does not
 * give is looked for block by block. */
static GlyphCacheEntry *cachedGlyph(FontRecord *font, dword codePoint)
{
	dword i = glyphHints[hintSlot(font, codePoint)], start, n;
	GlyphCacheEntry *entry, *end, *block = font->glyphCache;

	if (i < font->cachedGlyphCount) {
		entry = i < FMUC_CACHE_BLOCK ? &block[i] : FMUC_CacheEntry(font, i);
		if (entry->codePoint == codePoint)
			return entry;
	}
	for (start = 0; start < font->cachedGlyphCount; start += FMUC_CACHE_BLOCK) {
		if (start)
			block = *FMUC_CacheBlockLink(block);
		n = font->cachedGlyphCount - start;
		end = block + (n < FMUC_CACHE_BLOCK ? n : FMUC_CACHE_BLOCK);
		for (entry = block; entry < end; entry++)
			if (entry->codePoint == codePoint) {
				hint(font, codePoint, start + (dword)(entry - block));
				return entry;
			}
	}
	return 0;
}

/* The first entry of the code point in file order; glyphCount for none. */
static dword fontDefOf(const FontRecord *font, dword codePoint)
{
	const FontFileInfo *info = FMUC_FontFileOf(font);
	dword low = 0, high = font->glyphCount, middle, i;

	if (!info || info->sortedTable != font->fontDefs) {
		for (i = 0; i < font->glyphCount; i++)
			if (font->fontDefs[i].codePoint == codePoint)
				return i;
		return font->glyphCount;
	}
	while (low < high) {
		middle = low + (high - low) / 2;
		if (font->fontDefs[middle].codePoint < codePoint)
			low = middle + 1;
		else
			high = middle;
	}
	return low < font->glyphCount && font->fontDefs[low].codePoint == codePoint
	               ? low
	               : font->glyphCount;
}

/* The place of the next cache entry: a new block behind the last one when
 * those are full. */
static GlyphCacheEntry *nextEntry(FontRecord *font)
{
	dword index = font->cachedGlyphCount, entries, bytes;
	GlyphCacheEntry *entry = FMUC_CacheEntry(font, index), **block;

	if (entry || !font->glyphCache || index < FMUC_CACHE_BLOCK || index >= font->glyphCount)
		return entry;
	entries = font->glyphCount - index < FMUC_CACHE_BLOCK ? font->glyphCount - index
	                                                      : FMUC_CACHE_BLOCK;
	bytes = sizeof(GlyphCacheEntry *) + entries * sizeof(GlyphCacheEntry);
	block = (GlyphCacheEntry **)FMUC_ReserveMemory("FMUC_GetGlyphData GlyphCache", bytes);
	if (!block) {
		LogEntryWyvexPrintf(1, "FontManager UC: failed to reserve %d bytes for a glyph",
		                    bytes);
		return 0;
	}
	*block = 0;
	*FMUC_CacheBlockLink(FMUC_CacheEntry(font, index - FMUC_CACHE_BLOCK)) =
	        (GlyphCacheEntry *)(block + 1);
	return (GlyphCacheEntry *)(block + 1);
}

/* Whether any of the eight bytes at p is not 0 (in any byte order). */
static inline dword eightCoverages(const byte *p)
{
	dword a, b;

	memcpy(&a, p, 4);
	memcpy(&b, p + 4, 4);
	return a | b;
}

/* The rows of a new glyph that hold ink, found once: the bytes are walked as
 * one run, eight at a time, from either end. The columns are all of them. */
static void noteInk(GlyphCacheEntry *entry)
{
	GlyphInk *ink = FMUC_GlyphInkOf(entry);
	dword width = entry->width;
	const byte *bitmap = entry->bitmap, *p = bitmap, *end = bitmap + width * entry->height;

	ink->firstColumn = 0;
	ink->lastColumn = width ? (word)(width - 1) : 0;
	while ((dword)(end - p) >= 8 && !eightCoverages(p))
		p += 8;
	while (p < end && !*p)
		p++;
	if (p == end) {
		ink->firstRow = 1;
		ink->lastRow = 0;
		return;
	}
	ink->firstRow = (word)((dword)(p - bitmap) / width);
	while ((dword)(end - p) >= 8 && !eightCoverages(end - 8))
		end -= 8;
	while (!end[-1])
		end--;
	ink->lastRow = (word)((dword)(end - 1 - bitmap) / width);
}

/* A font's tables are read at its first lookup. */
static int readTables(FontRecord *font)
{
	const FontFileInfo *info = FMUC_FontFileOf(font);

	return FMUC_ReadFontTables(font, info ? info->name : "");
}

GlyphCacheEntry *FMUC_GetGlyphData(FontRecord *font, const char *text, byte *byteCount)
{
	GlyphCacheEntry *entry;
	FontDef *def;
	dword codePoint, size, i;
	byte first = text ? (byte)text[0] : 0;
	byte length;

	if (!font || first == 0)
		return 0;
	/* Control codes and stray continuation bytes never have a glyph. */
	if (first < 0x20 || (first >= 0x80 && first <= 0x9F)) {
		if (byteCount)
			*byteCount = 1;
		return 0;
	}
	/* Most characters are ASCII: their own code point, one byte long. */
	if (first < 0x80) {
		codePoint = first;
		length = 1;
	} else {
		codePoint = UTF8ToUTF32(text, &length);
	}
	if (byteCount)
		*byteCount = length;
	/* A record that holds no font (its file was missing) has no glyph to
	 * miss: logging each character would write to the log file on every
	 * repaint of a menu drawn in that font. */
	if (!font->fileHandle)
		return 0;

	/* A table that could not be read leaves the text without its glyphs. */
	if (!font->fontDefs && !readTables(font)) {
		FMUC_DrawFailures++;
		return 0;
	}
	entry = cachedGlyph(font, codePoint);
	if (entry)
		return entry;

	i = fontDefOf(font, codePoint);
	if (i == font->glyphCount) {
		if (FMUC_NoteMissingGlyph(font, codePoint))
			LogEntryWyvexPrintf(1, "Glyph %x not found", codePoint);
		return 0;
	}
	/* Without its cache (half loaded) or a new block of it, the glyph is
	 * left out of this drawing. */
	entry = nextEntry(font);
	if (!entry) {
		FMUC_DrawFailures++;
		return 0;
	}

	def = &font->fontDefs[i];
	entry->width = def->width;
	entry->height = def->height;
	entry->codePoint = codePoint;
	size = (dword)def->width * def->height;
	entry->bitmap =
	        (byte *)FMUC_ReserveMemory("FMUC_GetGlyphData GlyphData", size + FMUC_GLYPH_INK);
	if (!entry->bitmap) {
		LogEntryWyvexPrintf(1, "FontManager UC: failed to reserve %d bytes for a glyph",
		                    size);
		FMUC_DrawFailures++;
		return 0;
	}
	/* Every lookup seeks first: the file position is shared by all glyphs.
	 * A glyph whose bitmap could not be read is not kept: it would be
	 * drawn from whatever the block held for as long as the font is
	 * loaded. Like one without memory, it is tried again next time. */
	TAP_Hdd_Fseek(font->fileHandle, def->bitmapOffset, SEEK_ORIGIN_START);
	if (TAP_Hdd_Fread(entry->bitmap, 1, size, font->fileHandle) != size) {
		FMUC_FreeMemory("FMUC_GetGlyphData GlyphData", entry->bitmap);
		entry->bitmap = 0;
		FMUC_DrawFailures++;
		return 0;
	}
	noteInk(entry);
	hint(font, codePoint, font->cachedGlyphCount);
	font->cachedGlyphCount++;
	return entry;
}
