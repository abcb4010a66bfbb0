#include <string.h>

#include "wyvex_private.h"

void OSDDrawRowText(int row, const OSDRow *now, int t)
{
	const MenuRecord *menu = &Menu[CurrentMenuLevel];
	OSDPaintedRow *painted = &OSDMenuPainted.rows[row];
	const OSDTextSpot spot = OSDTextOrigin(menu, row, &now->look, t);
	const PixelBox band = OSDRowBand(row);
	const PixelBox *box = &FMUC_LastTextBox;
	FontRecord *const fonts[ROW_TEXTS] = {menu->numberFont, menu->nameFont, menu->valueFont};

	/* Numbers are cut, names and values end in an ellipsis. */
	FMUC_PutStringAA(OSDRgn, spot.x, spot.y, spot.rightLimit, now->text[t], now->look.color,
	                 fonts[t], t == ROW_NUMBER ? FIT_CUT : FIT_ELLIPSIS, ALIGN_LEFT);
	painted->box[t] = *box;
	/* The block's last line holds no glyph; a glyph below the row's band
	 * lies in the next row. */
	if (box->width && box->y + box->height - 1 > band.y + band.height)
		OSDMenuPainted.overlap = 1;
	strncpy(painted->text[t], now->text[t], sizeof(painted->text[t]));
}
