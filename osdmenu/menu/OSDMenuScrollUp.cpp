#include "wyvex_private.h"

int OSDMenuScrollUp(void)
{
	MenuRecord *menu = &Menu[CurrentMenuLevel];
	int r = OSDMenuFindPreviousSelectableEntry(menu->currentItem);

	if (r != -1)
		menu->currentItem = r;
	return r;
}
