/*
 * Shows the scroll bar with its knob placed in proportion to the current item, or the invisible
 * bar image when all items fit.
 */
#include "wyvex.h"

void OSDDrawScrollBar(void)
{
	MenuRecord *menu = &Menu[CurrentMenuLevel];
	int n = menu->itemCount, c = menu->currentItem;

	if (n < MENU_ROWS + 1) {
		TAP_Osd_PutGd(OSDRgn, 662, 95, &_ScrollBarInvisible_Gd, 0);
		return;
	}
	TAP_Osd_PutGd(OSDRgn, 662, 95, &_ScrollBarVisible_Gd, 0);
	// The knob travels from y 108 at the first item to 429 at the last.
	TAP_Osd_PutGd(OSDRgn, 663, 108 + c * 321 / (n - 1), &_ScrollBarKnob_Gd, 0);
}
