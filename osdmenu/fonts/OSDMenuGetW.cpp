/*
 * Measures a text; without a usable font the width is 0.
 */
#include "wyvex_private.h"

dword OSDMenuGetW(const char *text, dword size)
{
	// Only the low byte counts: 0x10C selects size 12.
	FontRecord *font = OSDMenuUsableFont(OSDMENU_CALL_GETW, size & 0xFF);

	if (!font)
		return 0;
	return FMUC_GetStringWidth(text, font);
}
