#include "wyvex_private.h"

dword FMUC_GetStringWidth(const char *text, FontRecord *font)
{
	GlyphCacheEntry *glyph;
	dword width = 0;
	byte length;

	if (!text || !font)
		return 0;
	while (*text) {
		length = 1;
		glyph = FMUC_GetGlyphData(font, text, &length);
		/* The glyph carries the code point its lookup decoded. */
		if (glyph && !FMUC_IsDiacriticalMark(glyph->codePoint))
			width += glyph->width;
		text += length;
	}
	return width;
}
