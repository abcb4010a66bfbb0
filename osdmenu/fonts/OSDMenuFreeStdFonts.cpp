/*
 * Releases the standard fonts, but keeps them while either the menu or the message box still has a
 * region.
 */
#include "wyvex_private.h"

void OSDMenuFreeStdFonts(void)
{
	if (OSDRgn || MessageBoxOSDRgn)
		return;
	FMUC_FreeFontFile(&OSDMenuFont_10);
	FMUC_FreeFontFile(&OSDMenuFont_12);
	FMUC_FreeFontFile(&OSDMenuFont_14);
	FMUC_FreeFontFile(&OSDMenuFont_16);
	FMUC_FreeFontFile(&OSDMenuFont_18);
	FMUC_FreeFontFile(&OSDMenuFont_20);
	FMUC_FreeFontFile(&OSDMenuFont_20B);
}
