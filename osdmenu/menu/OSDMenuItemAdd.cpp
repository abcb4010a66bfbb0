/*
 * Appends items to the current level's list, moving it to a larger array when it is full. Pointers
 * to items therefore do not outlast the next add.
 */
#include <string.h>

#include "wyvex_private.h"

static int growItems(MenuRecord *menu)
{
	MenuItem *items;
	dword capacity;

	if (menu->itemCapacity > 0x7FFFFFFF - MENU_ITEM_STEP)
		return 0;
	capacity = menu->itemCapacity + MENU_ITEM_STEP;
	// A byte count beyond 32 bits would wrap and allocate too little.
	if (capacity > 0xFFFFFFFFu / sizeof(MenuItem))
		return 0;
	items = (MenuItem *)TAP_MemAlloc(capacity * sizeof(MenuItem));
	// The old array is still in place here, so a failed growth loses no items.
	if (!items)
		return 0;
	memset(items, 0, capacity * sizeof(MenuItem));
	memcpy(items, menu->items, menu->itemCount * sizeof(MenuItem));
	TAP_MemFree(menu->items);
	menu->items = items;
	menu->itemCapacity = capacity;
	return 1;
}

int OSDMenuItemAdd(const char *name, const char *value, int selectable, int valueArrows, int id)
{
	MenuRecord *menu = &Menu[CurrentMenuLevel];
	MenuItem *item;

	/* A record whose first slots could not be had adds nothing. */
	if (!menu->items)
		return 0;
	if (menu->itemCount >= menu->itemCapacity && !growItems(menu))
		return 0;
	// An item without a name is refused, and the count stays as it is.
	if (!name || !name[0])
		return 0;

	item = &menu->items[menu->itemCount];
	strncpy(item->name, name, sizeof(item->name));
	item->name[sizeof(item->name) - 1] = '\0';
	memset(item->value, 0, sizeof(item->value));
	if (value && value[0]) {
		strncpy(item->value, value, sizeof(item->value));
		item->value[sizeof(item->value) - 1] = '\0';
	}
	item->selectable = selectable;
	item->valueArrows = valueArrows;
	item->id = id;
	// One such item is enough for OSDMenuEvent to leave Left and Right to the application.
	if (valueArrows)
		menu->hasValueArrows = 1;
	menu->itemCount++;
	return 1;
}
