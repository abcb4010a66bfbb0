#include "wyvex_private.h"

int OSDMenuFindNextSelectableEntry(int start)
{
	MenuRecord *menu = &Menu[CurrentMenuLevel];
	int n = menu->itemCount;
	int i;

	if (start >= n - 1 && !menu->wrapAround)
		return start;
	if (n <= 0 || !menu->items || !OSDMenuHasSelectableEntry())
		return -1;

	/* A start outside the list searches from its first item. */
	i = start < -1 || start > n - 1 ? -1 : start;
	for (;;) {
		i++;
		if (i >= n) {
			if (!menu->wrapAround)
				return -1;
			i = 0;
		}
		if (menu->items[i].selectable)
			return i;
	}
}
