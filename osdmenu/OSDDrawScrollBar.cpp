/*
 * Draws the scroll bar and its knob; a knob position of 0 means the invisible bar image alone.
 */
#include "wyvex_private.h"

void OSDDrawScrollBar(void)
{
	OSDMenuPainted.knob = OSDScrollKnob();
	if (!OSDMenuPainted.knob) {
		TAP_Osd_PutGd(OSDRgn, 662, 95, &_ScrollBarInvisible_Gd, 0);
		return;
	}
	TAP_Osd_PutGd(OSDRgn, 662, 95, &_ScrollBarVisible_Gd, 0);
	TAP_Osd_PutGd(OSDRgn, 663, OSDMenuPainted.knob, &_ScrollBarKnob_Gd, 0);
}
