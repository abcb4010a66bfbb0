#include "wyvex_private.h"

/* Glyphs of the title or subtitle below line 94 would lie in the rows,
 * which are drawn again on their own. */
static void noteReach(void)
{
	if (FMUC_LastTextBox.width && FMUC_LastTextBox.y + FMUC_LastTextBox.height - 2 >= 95)
		OSDMenuPainted.overlap = 1;
}

void OSDDrawTitle(void)
{
	MenuRecord *menu = &Menu[CurrentMenuLevel];
	dword w;

	FMUC_PutStringAA(OSDRgn, 53, 37, 658, menu->title, 0xFFE6E6FA, menu->titleFont, FIT_CUT,
	                 ALIGN_LEFT);
	noteReach();
	w = FMUC_GetStringWidth(menu->title, menu->titleFont);
	FMUC_PutStringAA(OSDRgn, w + 58, 49, 658, menu->subtitle, 0xFF666666, menu->subtitleFont,
	                 FIT_ELLIPSIS, ALIGN_RIGHT);
	noteReach();
}
