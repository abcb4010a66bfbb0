/*
 * Scrolls the visible window just far enough to contain the current item.
 */
#include "wyvex_private.h"

void OSDCalcIndices(void)
{
	MenuRecord *menu = &Menu[CurrentMenuLevel];

	if (menu->currentItem < menu->firstVisibleItem)
		menu->firstVisibleItem = menu->currentItem;
	// Below the window, the current item becomes the last row.
	if (menu->firstVisibleItem + MENU_ROWS - 1 < menu->currentItem)
		menu->firstVisibleItem = menu->currentItem - (MENU_ROWS - 1);
}
