#include "wyvex_private.h"

int OSDMenuScrollPageDown(void)
{
	MenuRecord *menu = &Menu[CurrentMenuLevel];
	int c = menu->currentItem, f = menu->firstVisibleItem, n = menu->itemCount;
	int t, r;

	if (c == n - 1 && menu->wrapAround) {
		r = OSDMenuFindNextSelectableEntry(-1);
	} else if (c == f + MENU_ROWS - 1) {
		/* On the bottom row: a whole page further, or the last item. */
		t = f + 2 * MENU_ROWS - 2 < n ? f + 2 * MENU_ROWS - 2 : n - 2;
		r = t < n - 1 ? OSDMenuFindNextSelectableEntry(t) : t;
	} else {
		/* Above it: to the bottom row of this page. */
		t = f + MENU_ROWS - 2 < n ? f + MENU_ROWS - 2 : n - 2;
		r = OSDMenuFindNextSelectableEntry(t);
	}
	if (r != -1)
		menu->currentItem = r;
	return r;
}
