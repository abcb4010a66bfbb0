#include "wyvex_private.h"

void OSDDrawRowText(int row, const OSDRow *now, int t)
{
	const MenuRecord *menu = &Menu[CurrentMenuLevel];
	const OSDTextSpot spot = OSDTextOrigin(menu, row, &now->look, t);
	FontRecord *const fonts[ROW_TEXTS] = {menu->numberFont, menu->nameFont, menu->valueFont};

	/* Numbers are cut, names and values end in an ellipsis. */
	FMUC_PutStringAA(OSDRgn, spot.x, spot.y, spot.rightLimit, now->text[t], now->look.color,
	                 fonts[t], t == ROW_NUMBER ? FIT_CUT : FIT_ELLIPSIS, ALIGN_LEFT);
	OSDNoteRowText(row, now, t);
}
