#include "wyvex_private.h"

/* Glyphs of the title or subtitle on the list's first line or below lie in the rows,
 * which are drawn again on their own. */
static void noteReach(void)
{
	if (FMUC_LastTextBox.width &&
	    FMUC_LastTextBox.y + FMUC_LastTextBox.height - 2 >= OSD_LIST_TOP)
		OSDMenuPainted.overlap = 1;
}

void OSDDrawTitle(void)
{
	MenuRecord *menu = &Menu[CurrentMenuLevel];
	dword w;

	FMUC_PutStringAA(OSDRgn, OSD_TITLE_X, OSD_TITLE_Y, OSD_TITLE_END, menu->title, 0xFFE6E6FA,
	                 menu->titleFont, FIT_CUT, ALIGN_LEFT);
	noteReach();
	w = FMUC_GetStringWidth(menu->title, menu->titleFont);
	FMUC_PutStringAA(OSDRgn, OSD_TITLE_X + w + OSD_SUBTITLE_GAP, OSD_SUBTITLE_Y, OSD_TITLE_END,
	                 menu->subtitle, 0xFF666666, menu->subtitleFont, FIT_ELLIPSIS, ALIGN_RIGHT);
	noteReach();
}
