/*
 * Takes the box down without syncing the display, which is left to the caller.
 */
#include "wyvex.h"

void OSDMenuMessageBoxDestroyNoOSDUpdate(void)
{
	if (MessageBoxOSDRgn) {
		TAP_Osd_Delete(MessageBoxOSDRgn);
		MessageBoxOSDRgn = 0;
		// The saved pixels go back only if the menu region still exists, but the block is freed
		// either way.
		if (InfoBoxSaveArea) {
			if (OSDRgn)
				TAP_Osd_RestoreBox(OSDRgn, InfoBoxSaveAreaX, InfoBoxSaveAreaY,
				                   _InfoBox_Gd.width, _InfoBox_Gd.height,
				                   InfoBoxSaveArea);
			TAP_MemFree(InfoBoxSaveArea);
			InfoBoxSaveArea = 0;
		}
	}
	OSDMenuFreeStdFonts();
}
