/*
 * Draws the buttons at the places OSDMenuButtonAdd stored for them.
 */
#include "wyvex_private.h"

void OSDDrawButtons(void)
{
	MenuRecord *menu = &Menu[CurrentMenuLevel];
	MenuButton *button;
	int i;

	// The second test keeps the loop inside the array whatever the count says.
	for (i = 0; i < menu->buttonCount && i < MENU_BUTTONS; i++) {
		button = &menu->buttons[i];
		TAP_Osd_PutGd(OSDRgn, button->x, button->y, button->icon, 1);
		FMUC_PutStringAA(OSDRgn, button->x + button->icon->width + OSD_BUTTON_TEXT_DX,
		                 button->y, OSD_BUTTON_TEXT_END, button->text, 0xFFE6E6FA,
		                 menu->buttonFont, FIT_CUT, ALIGN_LEFT);
	}
}
