#include <string.h>

#include "wyvex_private.h"

#define LIST_FILL OSD_LIST_FILL_COLOR
#define BACKGROUND OSD_BACKGROUND_COLOR

/* Lines y0 to y1 of the list's width in one colour. */
static void fillLines(int y0, int y1, dword color)
{
	if (y1 > y0)
		TAP_Osd_FillBox(OSDRgn, OSD_LIST_X, y0, OSD_LIST_WIDTH, y1 - y0, color);
}

static int atLeast(int a, int b)
{
	return a > b ? a : b;
}

static int atMost(int a, int b)
{
	return a < b ? a : b;
}

/* The cursor bar's pixels over b: the bar region holds one tile of it, laid
 * from the list's left edge. */
static void copyBar(int top, const PixelBox *b)
{
	int x = b->x, end = b->x + b->width, tile, w;

	for (; x < end; x += w) {
		tile = OSD_LIST_X + (x - OSD_LIST_X) / OSD_CURSOR_TILE * OSD_CURSOR_TILE;
		w = atMost(end, tile + OSD_CURSOR_TILE) - x;
		TAP_Osd_Copy(OSDMenuSelectionBarRgn, OSDRgn, x - tile, b->y - top, w, b->height, x,
		             b->y, 0);
	}
}

/* Puts back over b (inside row's band) what lies under the row's texts: on
 * the cursor row the bar down to its 34th line, then the list's fill and
 * below the list the background; on another row the list's fill down to the
 * separator, whose two lines have the background's colour. */
static void restoreUnder(int row, const OSDRowLook *look, const PixelBox *b)
{
	int top = OSDRowBand(row).y, y0 = b->y, y1 = b->y + b->height, split;
	PixelBox part = *b;

	if (b->width <= 0 || y1 <= y0)
		return;
	if (look->cursor) {
		split = atMost(y1, top + OSD_CURSOR_HEIGHT);
		part.height = split - y0;
		if (part.height > 0)
			copyBar(top, &part);
		y0 = atLeast(y0, top + OSD_CURSOR_HEIGHT);
		split = atMost(y1, OSD_LIST_FILL_END);
		if (split > y0)
			TAP_Osd_FillBox(OSDRgn, b->x, y0, b->width, split - y0, LIST_FILL);
		y0 = atLeast(y0, OSD_LIST_FILL_END);
	} else {
		split = atMost(y1, top + OSD_SEPARATOR_Y);
		if (split > y0)
			TAP_Osd_FillBox(OSDRgn, b->x, y0, b->width, split - y0, LIST_FILL);
		y0 = atLeast(y0, top + OSD_SEPARATOR_Y);
	}
	if (y1 > y0)
		TAP_Osd_FillBox(OSDRgn, b->x, y0, b->width, y1 - y0, BACKGROUND);
}

/* A whole row anew: its band as the list's fill leaves it, then the row. */
static void repaintRow(int row, const OSDRow *now)
{
	const PixelBox band = OSDRowBand(row);
	int top = band.y, end = band.y + band.height;

	if (now->look.cursor) {
		/* The bar covers the first lines. */
		fillLines(top + OSD_CURSOR_HEIGHT, atMost(end, OSD_LIST_FILL_END), LIST_FILL);
		fillLines(atLeast(top + OSD_CURSOR_HEIGHT, OSD_LIST_FILL_END), end, BACKGROUND);
	} else {
		fillLines(top, OSD_LIST_FILL_TOP, BACKGROUND);
		fillLines(atLeast(top, OSD_LIST_FILL_TOP),
		          atMost(top + OSD_SEPARATOR_Y, OSD_LIST_FILL_END), LIST_FILL);
	}
	OSDDrawRow(row);
}

static int overlaps(const PixelBox *a, const PixelBox *b)
{
	return a->x < b->x + b->width && b->x < a->x + a->width && a->y < b->y + b->height &&
	       b->y < a->y + a->height;
}

static void unite(PixelBox *a, const PixelBox *b)
{
	int x1 = atLeast(a->x + a->width, b->x + b->width);
	int y1 = atLeast(a->y + a->height, b->y + b->height);

	a->x = atMost(a->x, b->x);
	a->y = atMost(a->y, b->y);
	a->width = x1 - a->x;
	a->height = y1 - a->y;
}

/* The texts of a row whose look is the same: in each changed one, the
 * glyphs that changed are drawn over what lies under them, each text in its
 * own columns. A text that cannot be drawn so is taken off (what lay under
 * it put back) before any such is drawn, as the texts' blocks may touch. A
 * value over the right arrow takes the arrow with it, and the arrow is drawn
 * again before the texts, as in a whole row. */
static void repaintTexts(int row, const OSDRow *now)
{
	OSDPaintedRow *painted = &OSDMenuPainted.rows[row];
	const PixelBox arrow = OSDArrowBox(&Menu[CurrentMenuLevel], row, OSD_ARROW_RIGHT);
	const PixelBox band = OSDRowBand(row);
	int changed[ROW_TEXTS], t, redrawArrow = 0, bandEnd = band.y + band.height;
	PixelBox under;

	for (t = 0; t < ROW_TEXTS; t++) {
		changed[t] = strncmp(painted->text[t], now->text[t], sizeof(painted->text[t])) != 0;
		if (changed[t] && OSDRedrawRowText(row, now, t))
			changed[t] = 0;
		if (!changed[t] || painted->box[t].width <= 0)
			continue;
		under = painted->box[t];
		/* The block's last line holds no glyph and may lie in the
		 * next row. */
		under.height = atMost(under.y + under.height, bandEnd) - under.y;
		if (now->look.arrows && overlaps(&under, &arrow)) {
			unite(&under, &arrow);
			redrawArrow = 1;
		}
		restoreUnder(row, &now->look, &under);
	}
	if (redrawArrow)
		TAP_Osd_PutGd(OSDRgn, arrow.x, arrow.y, &_pfeil_r_Gd, 1);
	for (t = 0; t < ROW_TEXTS; t++)
		if (changed[t])
			OSDDrawRowText(row, now, t);
}

void OSDRepaintList(void)
{
	OSDRow now;
	int i;

	if (OSDScrollKnob() != OSDMenuPainted.knob)
		OSDDrawScrollBar();
	for (i = 0; i < MENU_ROWS; i++) {
		OSDGetRow(i, &now);
		if (memcmp(&now.look, &OSDMenuPainted.rows[i].look, sizeof(now.look)))
			repaintRow(i, &now);
		else
			repaintTexts(i, &now);
	}
}
