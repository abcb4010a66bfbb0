/*
 * Draws one text of a row in the column chosen by t, then records its box and string in
 * OSDMenuPainted.
 */
#include <string.h>

#include "wyvex_private.h"

void OSDDrawRowText(int row, const OSDRow *now, int t)
{
	const MenuRecord *menu = &Menu[CurrentMenuLevel];
	OSDPaintedRow *painted = &OSDMenuPainted.rows[row];
	dword y = 99 + 37 * row + 2, x, limit;
	FontRecord *font;
	byte fit = FIT_ELLIPSIS;

	if (t == ROW_NUMBER) {
		x = 71;
		// The number has to end before the name's column, which OSDGetRow moves right for longer
		// numbers.
		limit = now->look.nameX - 1;
		font = menu->numberFont;
		fit = FIT_CUT;
	} else if (t == ROW_NAME) {
		x = now->look.nameX;
		// Without a value column the name may run on to 645.
		limit = menu->hasValueColumn ? menu->valueColumnX : 645;
		font = menu->nameFont;
	} else {
		x = menu->valueColumnX + 45;
		limit = 645;
		font = menu->valueFont;
	}
	FMUC_PutStringAA(OSDRgn, x, y, limit, now->text[t], now->look.color, font, fit, ALIGN_LEFT);
	// Taken right after the drawing, as the box describes the latest text only.
	painted->box[t] = FMUC_LastTextBox;
	/* The block's last line holds no glyph; the row's 37 lines start 6
	 * above the text. */
	if (FMUC_LastTextBox.width &&
	    FMUC_LastTextBox.y + FMUC_LastTextBox.height - 1 > (int32_t)y - 6 + 37)
		OSDMenuPainted.overlap = 1;
	strncpy(painted->text[t], now->text[t], sizeof(painted->text[t]));
}
