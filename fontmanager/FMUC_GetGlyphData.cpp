#include <stdint.h>

#include "wyvex.h"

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

static GlyphCacheEntry *cachedGlyph(FontRecord *font, dword codePoint)
{
	dword slot = hintSlot(font, codePoint), i = glyphHints[slot];

	if (i < font->cachedGlyphCount && font->glyphCache[i].codePoint == codePoint)
		return &font->glyphCache[i];
	for (i = 0; i < font->cachedGlyphCount; i++)
		if (font->glyphCache[i].codePoint == codePoint) {
			if (i <= 0xFFFF)
				glyphHints[slot] = (word)i;
			return &font->glyphCache[i];
		}
	return 0;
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
	codePoint = UTF8ToUTF32(text, &length);
	if (byteCount)
		*byteCount = length;
	/* A record that holds no font (its file was missing) has no glyph to
	 * miss: logging each character would write to the log file on every
	 * repaint of a menu drawn in that font. */
	if (!font->fileHandle)
		return 0;

	entry = cachedGlyph(font, codePoint);
	if (entry)
		return entry;

	for (i = 0; i < font->glyphCount; i++)
		if (font->fontDefs[i].codePoint == codePoint)
			break;
	if (i == font->glyphCount) {
		if (FMUC_NoteMissingGlyph(font, codePoint))
			LogEntryWyvexPrintf(1, "Glyph %x not found", codePoint);
		return 0;
	}
	if (!font->glyphCache) {
		FMUC_DrawFailures++;
		return 0;
	}

	def = &font->fontDefs[i];
	entry = &font->glyphCache[font->cachedGlyphCount];
	entry->width = def->width;
	entry->height = def->height;
	entry->codePoint = codePoint;
	size = (dword)def->width * def->height;
	entry->bitmap = (byte *)FMUC_ReserveMemory("FMUC_GetGlyphData GlyphData", size);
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
	if (font->cachedGlyphCount <= 0xFFFF)
		glyphHints[hintSlot(font, codePoint)] = (word)font->cachedGlyphCount;
	font->cachedGlyphCount++;
	return entry;
}
