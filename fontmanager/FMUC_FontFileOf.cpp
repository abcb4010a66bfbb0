#include "wyvex_private.h"

FontFileInfo FMUC_FontFiles[FMUC_FONT_FILES];

FontFileInfo *FMUC_FontFileOf(const FontRecord *font)
{
	dword i;

	if (!font || !font->fileHandle)
		return 0;
	for (i = 0; i < FMUC_FONT_FILES; i++)
		if (FMUC_FontFiles[i].file == font->fileHandle)
			return &FMUC_FontFiles[i];
	return 0;
}
