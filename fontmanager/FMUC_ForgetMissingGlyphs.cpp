#include "wyvex_private.h"

/* A font loaded again into the same record is a new font: its misses are
 * logged afresh. */
void FMUC_ForgetMissingGlyphs(const FontRecord *font)
{
	dword i, kept = 0;

	for (i = 0; i < FMUC_MissingGlyphCount; i++)
		if (FMUC_MissingGlyphs[i].font != font)
			FMUC_MissingGlyphs[kept++] = FMUC_MissingGlyphs[i];
	FMUC_MissingGlyphCount = kept;
}
