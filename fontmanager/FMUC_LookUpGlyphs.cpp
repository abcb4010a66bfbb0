/*
 * Measures a text and lists its glyphs in one pass; width and height cover the whole text even
 * when the list is full.
 */
#include "wyvex_private.h"

static void addGlyph(GlyphRun *d, GlyphCacheEntry *glyph)
{
	int mark = glyph && FMUC_IsDiacriticalMark(glyph->codePoint);

	if (glyph && !mark)
		d->width += glyph->width;
	if (glyph && glyph->height > d->height)
		d->height = glyph->height;
	if (d->count < FMUC_RUN_GLYPHS) {
		d->glyph[d->count] = glyph;
		d->mark[d->count] = (byte)mark;
		d->count++;
	}
}

void FMUC_LookUpGlyphs(GlyphRun *d, const char *text, FontRecord *font)
{
	GlyphCacheEntry *glyph;
	byte length;

	d->count = 0;
	d->width = d->height = 0;
	d->rest = NULL;
	while (*text) {
		// Set once, at the first character that finds the list full.
		if (d->count == FMUC_RUN_GLYPHS && !d->rest)
			d->rest = text;
		length = 1;
		glyph = FMUC_GetGlyphData(font, text, &length);
		addGlyph(d, glyph);
		text += length;
	}
}
