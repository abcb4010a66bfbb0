/*
 * Measures a text in the standard font of the given size, or gives 0 if that size has no font.
 */
#include "wyvex.h"

dword OSDMenuGetW(const char *text, dword size)
{
	FontRecord *font = OSDMenuFontOfSize(size & 0xFF);

	if (!font)
		return 0;
	return FMUC_GetStringWidth(text, font);
}
