#include "wyvex_private.h"

int OSDScrollKnob(void)
{
	const MenuRecord *menu = &Menu[CurrentMenuLevel];
	int n = menu->itemCount, c = menu->currentItem;

	if (n < MENU_ROWS + 1)
		return 0;
	return OSD_KNOB_TOP + c * OSD_KNOB_TRAVEL / (n - 1);
}
