/*
 * Draws the title, then measures it so that the right-aligned subtitle gets only the space left up
 * to x 658, at least 5 pixels after the title.
 */
#include "wyvex.h"

void OSDDrawTitle(void)
{
	MenuRecord *menu = &Menu[CurrentMenuLevel];
	dword w;

	FMUC_PutStringAA(OSDRgn, 53, 37, 658, menu->title, 0xFFE6E6FA, menu->titleFont, FIT_CUT,
	                 ALIGN_LEFT);
	w = FMUC_GetStringWidth(menu->title, menu->titleFont);
	FMUC_PutStringAA(OSDRgn, w + 58, 49, 658, menu->subtitle, 0xFF666666, menu->subtitleFont,
	                 FIT_ELLIPSIS, ALIGN_RIGHT);
}
