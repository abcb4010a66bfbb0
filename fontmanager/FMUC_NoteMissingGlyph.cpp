#include "wyvex_private.h"

MissingGlyph FMUC_MissingGlyphs[FMUC_MISSING_GLYPHS];
dword FMUC_MissingGlyphCount = 0;

/* 1 the first time a code point is missed in a font, 0 after that. Once the
 * table is full, new misses go unlogged: the log must stay bounded. */
int FMUC_NoteMissingGlyph(const FontRecord *font, dword codePoint)
{
	dword i;

	for (i = 0; i < FMUC_MissingGlyphCount; i++)
		if (FMUC_MissingGlyphs[i].font == font &&
		    FMUC_MissingGlyphs[i].codePoint == codePoint)
			return 0;
	if (FMUC_MissingGlyphCount == FMUC_MISSING_GLYPHS)
		return 0;
	FMUC_MissingGlyphs[FMUC_MissingGlyphCount].font = font;
	FMUC_MissingGlyphs[FMUC_MissingGlyphCount].codePoint = codePoint;
	FMUC_MissingGlyphCount++;
	return 1;
}
