#include "wyvex_private.h"

void OSDDrawRowText(int row, const OSDRow *now, int t)
{
	const MenuRecord *menu = &Menu[CurrentMenuLevel];
	const OSDTextSpot spot = OSDTextOrigin(menu, row, &now->look, t);
	const PixelBox band = OSDRowBand(row);
	FontRecord *const fonts[ROW_TEXTS] = {menu->numberFont, menu->nameFont, menu->valueFont};
	PixelBox plain = band, arrows[2];
	FMUC_Under under = {&plain, arrows, 0};
	int bottom;

	/* Under the row's texts each line is one colour: the cursor bar's (one
	 * colour a line) down to its last line, or the list's fill down to the
	 * separator; the arrows lie between the columns. Not so when a text
	 * reached past its part. */
	if (now->look.cursor) {
		plain.height = OSD_CURSOR_HEIGHT;
		if (now->look.arrows) {
			arrows[0] = OSDArrowBox(menu, row, OSD_ARROW_LEFT);
			arrows[1] = OSDArrowBox(menu, row, OSD_ARROW_RIGHT);
			under.avoids = 2;
		}
	} else {
		bottom = band.y + OSD_SEPARATOR_Y < OSD_LIST_FILL_END ? band.y + OSD_SEPARATOR_Y
		                                                      : OSD_LIST_FILL_END;
		plain.y = band.y > OSD_LIST_FILL_TOP ? band.y : OSD_LIST_FILL_TOP;
		plain.height = bottom - plain.y;
	}
	/* Numbers are cut, names and values end in an ellipsis. */
	FMUC_DrawText(OSDRgn, spot.x, spot.y, spot.rightLimit, now->text[t], now->look.color,
	              fonts[t], t == ROW_NUMBER ? FIT_CUT : FIT_ELLIPSIS, ALIGN_LEFT,
	              OSDMenuPainted.overlap ? 0 : &under);
	OSDNoteRowText(row, now, t);
}
