#include <string.h>

#include "wyvex_private.h"

int OSDMenuItemModifyValue(int index, const char *value)
{
	MenuRecord *menu = &Menu[CurrentMenuLevel];
	MenuItem *item;

	if (index < 0 || index >= menu->itemCount || !menu->items || !value)
		return 0;
	item = &menu->items[index];
	memset(item->value, 0, sizeof(item->value));
	strncpy(item->value, value, sizeof(item->value));
	item->value[sizeof(item->value) - 1] = '\0';
	return 1;
}
