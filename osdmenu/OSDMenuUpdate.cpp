/*
 * Creates the region on first use, then repaints the whole menu from back to front.
 */
#include "wyvex.h"

word OSDRgn = 0;

int OSDMenuUpdate(int noSync)
{
	if (!OSDRgn) {
		OSDRgn = TAP_Osd_Create(0, 0, 720, 576, 0, 0);
		TAP_ExitNormal();
	}
	OSDDrawBackground();
	OSDDrawTitle();
	OSDDrawButtons();
	// Has to precede the list, whose rows count from firstVisibleItem.
	OSDCalcIndices();
	OSDDrawScrollBar();
	OSDDrawList();
	if (OSDMenuPaintCallback)
		OSDMenuPaintCallback(OSDRgn);
	if (!noSync)
		TAP_Osd_Sync();
	return 1;
}
