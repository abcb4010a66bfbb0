/*
 * Finds the greatest glyph height in a string; a null text or font, or an empty text, gives 0.
 */
#include "wyvex_private.h"

dword FMUC_GetStringHeight(const char *text, FontRecord *font)
{
	GlyphCacheEntry *glyph;
	dword height = 0;
	byte length;

	if (!text || !font)
		return 0;
	while (*text) {
		length = 1;
		glyph = FMUC_GetGlyphData(font, text, &length);
		if (glyph && glyph->height > height)
			height = glyph->height;
		text += length;
	}
	return height;
}
