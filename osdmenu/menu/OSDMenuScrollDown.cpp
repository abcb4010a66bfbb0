#include "wyvex_private.h"

int OSDMenuScrollDown(void)
{
	MenuRecord *menu = &Menu[CurrentMenuLevel];
	int r = OSDMenuFindNextSelectableEntry(menu->currentItem);

	if (r != -1)
		menu->currentItem = r;
	return r;
}
