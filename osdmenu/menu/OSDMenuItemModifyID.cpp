/*
 * Replaces an item's id; a bad index changes nothing and returns 0.
 */
#include "wyvex_private.h"

int OSDMenuItemModifyID(int index, int id)
{
	MenuRecord *menu = &Menu[CurrentMenuLevel];

	if (index < 0 || index >= menu->itemCount || !menu->items)
		return 0;
	menu->items[index].id = id;
	return 1;
}
