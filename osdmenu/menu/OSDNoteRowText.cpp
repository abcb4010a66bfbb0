#include <string.h>

#include "wyvex_private.h"

void OSDNoteRowText(int row, const OSDRow *now, int t)
{
	OSDPaintedRow *painted = &OSDMenuPainted.rows[row];
	const PixelBox band = OSDRowBand(row);
	const PixelBox *box = &FMUC_LastTextBox;

	painted->box[t] = *box;
	/* The block's last line holds no glyph; a glyph below the row's band
	 * lies in the next row. */
	if (box->width && box->y + box->height - 1 > band.y + band.height)
		OSDMenuPainted.overlap = 1;
	strncpy(painted->text[t], now->text[t], sizeof(painted->text[t]));
}
