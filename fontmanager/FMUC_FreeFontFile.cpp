/*
 * Frees the cached bitmaps before the array that holds their pointers, then zeroes the record, so
 * a second call finds nothing left to free.
 */
#include "wyvex.h"

void FMUC_FreeFontFile(FontRecord *font)
{
	dword i;

	if (!font)
		return;
	for (i = 0; i < font->cachedGlyphCount; i++)
		if (font->glyphCache[i].bitmap)
			FMUC_FreeMemory("FMUC_FreeFontFile", font->glyphCache[i].bitmap);
	if (font->glyphCache)
		FMUC_FreeMemory("FMUC_FreeFontFile", font->glyphCache);
	if (font->fontDefs)
		FMUC_FreeMemory("FMUC_FreeFontFile", font->fontDefs);
	if (font->fileHandle)
		TAP_Hdd_Fclose(font->fileHandle);
	TAP_MemSet(font, 0, sizeof(FontRecord));
	FMUC_ForgetMissingGlyphs(font);
}
