/*
 * Takes down the menu's regions, frees the current level's items and lets go of the fonts.
 */
#include "wyvex_private.h"

void OSDMenuDestroy(void)
{
	MenuRecord *menu = &Menu[CurrentMenuLevel];

	if (OSDRgn) {
		TAP_Osd_Delete(OSDRgn);
		TAP_Osd_Sync();
		OSDRgn = 0;
		if (OSDMenuSelectionBarRgn) {
			TAP_Osd_Delete(OSDMenuSelectionBarRgn);
			OSDMenuSelectionBarRgn = 0;
		}
		/* The next cursor drawing makes the bar region afresh. */
		OSDMenuLastCursor = 2;
	}
	if (!MessageBoxOSDRgn)
		TAP_EnterNormal();
	if (menu->items) {
		TAP_MemFree(menu->items);
		menu->items = 0;
	}
	// Comes after the region is cleared, since the fonts are kept while one exists.
	OSDMenuFreeStdFonts();
}
