#include "wyvex_private.h"

int OSDMenuScrollPageUp(void)
{
	MenuRecord *menu = &Menu[CurrentMenuLevel];
	int c = menu->currentItem, f = menu->firstVisibleItem, n = menu->itemCount;
	int r;

	if (c == 0 && menu->wrapAround)
		r = OSDMenuFindPreviousSelectableEntry(n);
	else if (c == f)
		/* On the top row: a whole page higher. */
		r = OSDMenuFindPreviousSelectableEntry((c - MENU_ROWS > 0 ? c - MENU_ROWS : 0) + 1);
	else
		/* Below it: to the top row of this page. */
		r = OSDMenuFindPreviousSelectableEntry(f + 1);
	if (r != -1)
		menu->currentItem = r;
	return r;
}
