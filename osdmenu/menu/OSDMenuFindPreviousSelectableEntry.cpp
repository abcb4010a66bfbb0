#include "wyvex_private.h"

int OSDMenuFindPreviousSelectableEntry(int start)
{
	MenuRecord *menu = &Menu[CurrentMenuLevel];
	int n = menu->itemCount;
	int i;

	if (start < 0 && !menu->wrapAround)
		return -1;
	if (n <= 0 || !menu->items || !OSDMenuHasSelectableEntry())
		return -1;

	/* A start beyond the list searches from its last item. */
	i = start > n ? n - 1 : start - 1;
	for (;;) {
		if (i < 0) {
			if (!menu->wrapAround)
				return -1;
			i = n - 1;
		}
		if (menu->items[i].selectable)
			return i;
		i--;
	}
}
