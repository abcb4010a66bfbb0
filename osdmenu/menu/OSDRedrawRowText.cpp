#include <string.h>

#include "wyvex_private.h"

/* The row whose text is drawn again, for what lies under it. */
static int underRow;
static const OSDRowLook *underLook;

static int meets(const PixelBox *a, const PixelBox *b)
{
	return a->x < b->x + b->width && b->x < a->x + a->width && a->y < b->y + b->height &&
	       b->y < a->y + a->height;
}

/* Whether each of the rows of the block is one colour. */
static int plainRows(const dword *block, int width, int rows)
{
	const dword *p, *end = block + width * rows, *rowEnd;

	for (p = block; p < end; p = rowEnd)
		for (rowEnd = p + width; p + 1 < rowEnd; p++)
			if (p[1] != p[0])
				return 0;
	return 1;
}

/* A block of box's pixels as the list shows them under the row's texts: the
 * cursor bar's lines (from its one tile) or the list's fill; null for a box
 * that reaches anything else (an arrow, a separator, the bar's last lines,
 * the next tile). */
static dword *underText(const PixelBox *box)
{
	const MenuRecord *menu = &Menu[CurrentMenuLevel];
	const PixelBox band = OSDRowBand(underRow);
	const PixelBox left = OSDArrowBox(menu, underRow, OSD_ARROW_LEFT);
	const PixelBox right = OSDArrowBox(menu, underRow, OSD_ARROW_RIGHT);
	int tile, y0, y1;
	dword *block, *p, *end, n;

	if (box->x < band.x || box->x + box->width > band.x + band.width)
		return 0;
	if (underLook->cursor) {
		if (underLook->arrows && (meets(box, &left) || meets(box, &right)))
			return 0;
		tile = OSD_LIST_X + (box->x - OSD_LIST_X) / OSD_CURSOR_TILE * OSD_CURSOR_TILE;
		if (box->y < band.y || box->y + box->height > band.y + OSD_CURSOR_HEIGHT ||
		    box->x + box->width > tile + OSD_CURSOR_TILE)
			return 0;
		block = (dword *)TAP_Osd_SaveBox(OSDMenuSelectionBarRgn, box->x - tile,
		                                 box->y - band.y, box->width, box->height);
		/* Each of the bar's lines is one colour; a picture with more is
		 * drawn whole. */
		if (block && !plainRows(block, box->width, box->height)) {
			TAP_MemFree(block);
			block = 0;
		}
		return block;
	}
	y0 = band.y > OSD_LIST_FILL_TOP ? band.y : OSD_LIST_FILL_TOP;
	y1 = band.y + OSD_SEPARATOR_Y < OSD_LIST_FILL_END ? band.y + OSD_SEPARATOR_Y
	                                                  : OSD_LIST_FILL_END;
	if (box->y < y0 || box->y + box->height > y1)
		return 0;
	n = (dword)box->width * box->height;
	block = (dword *)TAP_MemAlloc(n * sizeof(dword));
	if (!block)
		return 0;
	for (p = block, end = block + (n & ~7u); p < end; p += 8)
		p[0] = p[1] = p[2] = p[3] = p[4] = p[5] = p[6] = p[7] = OSD_LIST_FILL_COLOR;
	for (end = block + n; p < end; p++)
		*p = OSD_LIST_FILL_COLOR;
	return block;
}

int OSDRedrawRowText(int row, const OSDRow *now, int t)
{
	const MenuRecord *menu = &Menu[CurrentMenuLevel];
	const OSDPaintedRow *painted = &OSDMenuPainted.rows[row];
	const OSDTextSpot spot = OSDTextOrigin(menu, row, &now->look, t);
	FontRecord *const fonts[ROW_TEXTS] = {menu->numberFont, menu->nameFont, menu->valueFont};

	/* A text kept cut short is not the one drawn. */
	if (painted->box[t].width <= 0 || !memchr(painted->text[t], 0, sizeof(painted->text[t])))
		return 0;
	underRow = row;
	underLook = &now->look;
	if (!FMUC_PutChangedGlyphs(OSDRgn, spot.x, spot.y, spot.rightLimit, painted->text[t],
	                           now->text[t], now->look.color, fonts[t], underText))
		return 0;
	OSDNoteRowText(row, now, t);
	return 1;
}
