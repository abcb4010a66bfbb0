/*
 * Draws a text by font size, or nothing without a usable font.
 */
#include "wyvex_private.h"

void OSDMenuPutS(word region, dword x, dword y, dword rightLimit, const char *text,
                 dword foreground, byte size, byte fitMode, byte align)
{
	FontRecord *font = OSDMenuUsableFont(OSDMENU_CALL_PUTS, size);

	if (!font)
		return;
	// A y of 100 is passed on as 97.
	FMUC_PutStringAA(region, x, y - 3, rightLimit, text, foreground, font, fitMode, align);
}
