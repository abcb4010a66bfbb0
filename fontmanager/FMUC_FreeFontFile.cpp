#include "wyvex_private.h"

static void freeCache(FontRecord *font)
{
	GlyphCacheEntry *block = font->glyphCache, *next;
	dword i;

	for (i = 0; i < font->cachedGlyphCount; i++)
		if (FMUC_CacheEntry(font, i)->bitmap)
			FMUC_FreeMemory("FMUC_FreeFontFile", FMUC_CacheEntry(font, i)->bitmap);
	while (block) {
		next = *FMUC_CacheBlockLink(block);
		FMUC_FreeMemory("FMUC_FreeFontFile", FMUC_CacheBlockLink(block));
		block = next;
	}
}

void FMUC_FreeFontFile(FontRecord *font)
{
	FontFileInfo *info = FMUC_FontFileOf(font);

	if (!font)
		return;
	if (info)
		info->file = 0;
	freeCache(font);
	if (font->fontDefs)
		FMUC_FreeMemory("FMUC_FreeFontFile", font->fontDefs);
	if (font->fileHandle)
		TAP_Hdd_Fclose(font->fileHandle);
	TAP_MemSet(font, 0, sizeof(FontRecord));
	FMUC_ForgetMissingGlyphs(font);
}
