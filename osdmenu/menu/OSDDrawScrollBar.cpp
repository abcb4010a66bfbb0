/*
 * Draws the scroll bar and stores the knob's line; 0 means no knob, and the invisible bar image is
 * drawn instead.
 */
#include "wyvex_private.h"

void OSDDrawScrollBar(void)
{
	OSDMenuPainted.knob = OSDScrollKnob();
	if (!OSDMenuPainted.knob) {
		TAP_Osd_PutGd(OSDRgn, OSD_SCROLLBAR_X, OSD_SCROLLBAR_Y, &_ScrollBarInvisible_Gd, 0);
		return;
	}
	TAP_Osd_PutGd(OSDRgn, OSD_SCROLLBAR_X, OSD_SCROLLBAR_Y, &_ScrollBarVisible_Gd, 0);
	TAP_Osd_PutGd(OSDRgn, OSD_KNOB_X, OSDMenuPainted.knob, &_ScrollBarKnob_Gd, 0);
}
