/*
 * Works out what a row has to show, without drawing anything; OSDDrawRow and OSDDrawRowText paint
 * from the result.
 */
#include <string.h>

#include "wyvex_private.h"

void OSDGetRow(int row, OSDRow *now)
{
	const MenuRecord *menu = &Menu[CurrentMenuLevel];
	// With firstVisibleItem 20, row 3 shows item 23.
	int k = menu->firstVisibleItem + row;
	/* Rows past the last item are empty and unselectable. */
	const MenuItem *item = k >= 0 && k < menu->itemCount && menu->items ? &menu->items[k] : 0;
	OSDRowLook *look = &now->look;

	memset(look, 0, sizeof(*look));
	look->shown = item != 0;
	// Needs no item: in an empty list, row 0 still carries the cursor.
	look->cursor = k == menu->currentItem;
	look->arrows = look->cursor && menu->hasValueColumn && item && item->valueArrows;
	look->color = item && item->selectable ? 0xFFFFFFFF : 0xFF80808C;
	look->nameX = OSD_NAME_X;
	now->number[0] = '\0';
	// Rows without an item are numbered too. For k = 99 the number is 100, and the name moves
	// right by one OSD_NAME_X_DIGIT.
	if (menu->numberedItems) {
		TAP_SPrint(now->number, "%2.2d", k + 1);
		look->nameX = OSD_NAME_X_NUMBERED + (k + 1 < 100    ? 0
		                                     : k + 1 < 1000 ? OSD_NAME_X_DIGIT
		                                                    : 2 * OSD_NAME_X_DIGIT);
	}
	// These are pointers into now and the item, so they hold only as long as both do.
	now->text[ROW_NUMBER] = now->number;
	now->text[ROW_NAME] = item ? item->name : "";
	now->text[ROW_VALUE] = item && menu->hasValueColumn ? item->value : "";
}
