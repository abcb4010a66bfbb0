#include "wyvex_private.h"

void FMUC_ForgetFontFile(FontFileInfo *info)
{
	if (!info)
		return;
	if (info->overhangs)
		FMUC_FreeMemory("FMUC_FreeFontFile", info->overhangs);
	info->overhangs = 0;
	info->overhangCount = 0;
	info->file = 0;
}
