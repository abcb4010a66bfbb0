/*
 * Draws one list row from the state OSDGetRow works out and notes its look in OSDMenuPainted.
 */
#include "wyvex_private.h"

void OSDDrawRow(int row)
{
	const MenuRecord *menu = &Menu[CurrentMenuLevel];
	OSDPaintedRow *painted = &OSDMenuPainted.rows[row];
	const PixelBox band = OSDRowBand(row);
	PixelBox arrow;
	OSDRow now;
	int t;

	OSDGetRow(row, &now);
	if (now.look.cursor) {
		OSDMenuDrawCursor(band.x, band.y, band.width);
		// Arrows are set only on the cursor's row, so they always lie on the bar.
		if (now.look.arrows) {
			arrow = OSDArrowBox(menu, row, OSD_ARROW_LEFT);
			TAP_Osd_PutGd(OSDRgn, arrow.x, arrow.y, &_pfeil_l_Gd, 1);
			arrow = OSDArrowBox(menu, row, OSD_ARROW_RIGHT);
			TAP_Osd_PutGd(OSDRgn, arrow.x, arrow.y, &_pfeil_r_Gd, 1);
		}
	} else {
		TAP_Osd_DrawRectangle(OSDRgn, band.x, band.y + OSD_SEPARATOR_Y, band.width,
		                      OSD_SEPARATOR_HEIGHT, 1, OSD_BACKGROUND_COLOR);
	}
	painted->look = now.look;
	// The texts come last because OSDDrawRowText counts on the bar or fill already lying under
	// them.
	for (t = 0; t < ROW_TEXTS; t++)
		OSDDrawRowText(row, &now, t);
}
