#include "wyvex_private.h"

void OSDMenuMessageBoxDestroyNoOSDUpdate(void)
{
	if (MessageBoxOSDRgn) {
		TAP_Osd_Delete(MessageBoxOSDRgn);
		MessageBoxOSDRgn = 0;
		if (InfoBoxSaveArea) {
			/* The pixels put back are those of the menu when the box
			 * opened, which a paint meanwhile may have changed. */
			if (OSDRgn) {
				TAP_Osd_RestoreBox(OSDRgn, InfoBoxSaveAreaX, InfoBoxSaveAreaY,
				                   _InfoBox_Gd.width, _InfoBox_Gd.height,
				                   InfoBoxSaveArea);
				OSDMenuInvalidate();
			}
			TAP_MemFree(InfoBoxSaveArea);
			InfoBoxSaveArea = 0;
		}
	}
	OSDMenuFreeStdFonts();
}
