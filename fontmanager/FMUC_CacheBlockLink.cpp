#include "wyvex.h"

GlyphCacheEntry **FMUC_CacheBlockLink(GlyphCacheEntry *entries)
{
	return (GlyphCacheEntry **)entries - 1;
}
