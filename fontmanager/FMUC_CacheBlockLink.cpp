#include "wyvex_private.h"

GlyphCacheEntry **FMUC_CacheBlockLink(GlyphCacheEntry *entries)
{
	return (GlyphCacheEntry **)entries - 1;
}
