#include "wyvex_private.h"

GlyphCacheEntry *FMUC_CacheEntry(const FontRecord *font, dword index)
{
	GlyphCacheEntry *block;
	dword n;

	if (!font || !font->glyphCache || index >= font->glyphCount)
		return 0;
	block = font->glyphCache;
	for (n = index / FMUC_CACHE_BLOCK; n && block; n--)
		block = *FMUC_CacheBlockLink(block);
	return block ? &block[index % FMUC_CACHE_BLOCK] : 0;
}
