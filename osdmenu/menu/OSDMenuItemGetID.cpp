/*
 * Returns an item's id; 0 may also mean a bad index.
 */
#include "wyvex_private.h"

int OSDMenuItemGetID(int index)
{
	MenuRecord *menu = &Menu[CurrentMenuLevel];

	if (index < 0 || index >= menu->itemCount || !menu->items)
		return 0;
	return menu->items[index].id;
}
