/*
 * Draws one list row from the state OSDGetRow works out: the cursor bar or separator first, then
 * the texts over it.
 */
#include "wyvex_private.h"

void OSDDrawRow(int row)
{
	const MenuRecord *menu = &Menu[CurrentMenuLevel];
	OSDPaintedRow *painted = &OSDMenuPainted.rows[row];
	OSDRow now;
	int t;

	OSDGetRow(row, &now);
	if (now.look.cursor) {
		OSDMenuDrawCursor(60, 95 + 37 * row, 600);
		if (now.look.arrows) {
			TAP_Osd_PutGd(OSDRgn, menu->valueColumnX + 20, 105 + 37 * row, &_pfeil_l_Gd,
			              1);
			TAP_Osd_PutGd(OSDRgn, 640, 105 + 37 * row, &_pfeil_r_Gd, 1);
		}
	} else {
		// Rows are 37 lines apart, so row 2 has its separator at 130 + 74 = 204.
		TAP_Osd_DrawRectangle(OSDRgn, 60, 130 + 37 * row, 600, 2, 1, 0xFF101010);
	}
	painted->look = now.look;
	for (t = 0; t < ROW_TEXTS; t++)
		OSDDrawRowText(row, &now, t);
}
