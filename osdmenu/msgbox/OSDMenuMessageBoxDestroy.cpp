#include "wyvex_private.h"

void OSDMenuMessageBoxDestroy(void)
{
	if (MessageBoxOSDRgn) {
		OSDMenuMessageBoxDestroyNoOSDUpdate();
		TAP_Osd_Sync();
	}
	if (!OSDRgn)
		TAP_EnterNormal();
	OSDMenuFreeStdFonts();
}
