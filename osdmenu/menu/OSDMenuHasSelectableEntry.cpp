/*
 * Tells whether the cursor has anywhere to go; without this check a wrapping search would never
 * end.
 */
#include "wyvex_private.h"

int OSDMenuHasSelectableEntry(void)
{
	const MenuRecord *menu = &Menu[CurrentMenuLevel];
	int i;

	if (!menu->items)
		return 0;
	for (i = 0; i < menu->itemCount; i++)
		if (menu->items[i].selectable)
			return 1;
	return 0;
}
