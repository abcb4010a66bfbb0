/*
 * Fills the list area, then draws MENU_ROWS rows, 37 pixels apart, starting from firstVisibleItem.
 * The fill has to come first because it would cover the rows, and within a row the cursor bar goes
 * down before the texts for the same reason.
 */
#include "wyvex.h"

static void drawRow(MenuRecord *menu, int i)
{
	int k = menu->firstVisibleItem + i;
	int b = 99 + 37 * i;
	/* Rows past the last item are empty and unselectable. */
	const MenuItem *item = k >= 0 && k < menu->itemCount && menu->items ? &menu->items[k] : 0;
	dword color = item && item->selectable ? 0xFFFFFFFF : 0xFF80808C;
	dword nameX = 76, nameLimit;
	char number[16];

	if (k == menu->currentItem) {
		OSDMenuDrawCursor(60, 95 + 37 * i, 600);
		if (menu->hasValueColumn && item && item->valueArrows) {
			TAP_Osd_PutGd(OSDRgn, menu->valueColumnX + 20, 105 + 37 * i, &_pfeil_l_Gd,
			              1);
			TAP_Osd_PutGd(OSDRgn, 640, 105 + 37 * i, &_pfeil_r_Gd, 1);
		}
	} else {
		TAP_Osd_DrawRectangle(OSDRgn, 60, 130 + 37 * i, 600, 2, 1, 0xFF101010);
	}

	if (menu->numberedItems) {
		TAP_SPrint(number, "%2.2d", k + 1);
		// The number's right limit grows with its digits, and the name starts one pixel past it:
		// item 7 prints as 07 with limit 100, so its name begins at 101.
		if (k + 1 < 100)
			nameX = 100;
		else if (k + 1 < 1000)
			nameX = 110;
		else
			nameX = 120;
		FMUC_PutStringAA(OSDRgn, 71, b + 2, nameX, number, color, menu->numberFont, FIT_CUT,
		                 ALIGN_LEFT);
		nameX++;
	}
	// An empty row still has its separator and, in a numbered menu, its number.
	if (!item)
		return;

	nameLimit = menu->hasValueColumn ? menu->valueColumnX : 645;
	FMUC_PutStringAA(OSDRgn, nameX, b + 2, nameLimit, item->name, color, menu->nameFont,
	                 FIT_ELLIPSIS, ALIGN_LEFT);
	if (menu->hasValueColumn)
		FMUC_PutStringAA(OSDRgn, menu->valueColumnX + 45, b + 2, 645, item->value, color,
		                 menu->valueFont, FIT_ELLIPSIS, ALIGN_LEFT);
}

void OSDDrawList(void)
{
	MenuRecord *menu = &Menu[CurrentMenuLevel];
	int i;

	TAP_Osd_Draw3dBoxFill(OSDRgn, 60, 96, 600, 367, 0xFF1E1E1E, 0xFF1E1E1E, 0xFF1E1E1E);
	for (i = 0; i < MENU_ROWS; i++)
		drawRow(menu, i);
}
