#include <string.h>

#include "wyvex_private.h"

/* Start of the character before q (q past the first byte of the copy); never
 * before the copy, whatever bytes it holds. */
static char *previousCharacter(char *copy, char *q)
{
	q--;
	while (q > copy && ((byte)*q & 0xC0) == 0x80)
		q--;
	return q;
}

static int twoCharactersBefore(char *copy, char *q)
{
	return q > copy && previousCharacter(copy, q) > copy;
}

/* Cuts characters off the end of the copy until x + width fits the right
 * limit; the first character of the text is never cut. *right is the right
 * edge of what is left. */
static void cutToFit(char *copy, FontRecord *font, dword x, dword rightLimit, dword *right)
{
	GlyphCacheEntry *glyph;
	int passes = strlen(copy);
	dword lastWidth = 0, cut;
	char *q;

	if (!copy[0])
		return;
	q = previousCharacter(copy, copy + passes);
	for (;;) {
		glyph = FMUC_GetGlyphData(font, q, 0);
		if (glyph) {
			lastWidth = glyph->width;
			if (!FMUC_IsDiacriticalMark(glyph->codePoint)) {
				/* Measuring may have missed a glyph that failed to
				 * load then; the edge never goes left of x. */
				cut = glyph->width < *right - x ? glyph->width : *right - x;
				*right -= cut;
			}
			*q = 0;
		}
		passes--;
		if (*right <= rightLimit)
			return;
		if (lastWidth == 0 || passes <= 0 || !twoCharactersBefore(copy, q))
			return;
		q = previousCharacter(copy, q);
	}
}

/* A text's block is read, composed and written back in strips of at most
 * this many pixels, so that a long text does not take a block of its whole
 * width from the heap. */
#define STRIP_PIXELS 1280

/* Draws the composed text into region at (x, y), (w + 1) x (h + 1) pixels,
 * strip by strip; the columns drawn (all of them unless a strip could not be
 * had). */
/* The rows of the block that hold ink: the others are read and written back
 * as they are. All of them when some glyphs are looked up only as drawn. */
static void inkRows(const GlyphRun *d, dword h, dword *top, dword *bottom)
{
	const GlyphInk *ink;
	int i;

	*top = 0;
	*bottom = h + 1;
	if (d->rest)
		return;
	*top = h + 1;
	*bottom = 0;
	for (i = 0; i < d->count; i++) {
		if (!d->glyph[i])
			continue;
		ink = FMUC_GlyphInkOf(d->glyph[i]);
		if (ink->firstRow > ink->lastRow)
			continue;
		if (ink->firstRow < *top)
			*top = ink->firstRow;
		if ((dword)ink->lastRow + 1 > *bottom)
			*bottom = (dword)ink->lastRow + 1;
	}
}

static int meets(const PixelBox *a, const PixelBox *b)
{
	return a->x < b->x + b->width && b->x < a->x + a->width && a->y < b->y + b->height &&
	       b->y < a->y + a->height;
}

/* Whether the block's rows are each one colour, as the caller says of the
 * rows of plain but for the boxes of avoid, and no two glyphs meet. */
static int onPlainRows(const PixelBox *b, const GlyphRun *d, const FMUC_Under *under)
{
	int i;

	if (!under || !under->plain || d->rest)
		return 0;
	if (b->x < under->plain->x || b->y < under->plain->y ||
	    b->x + b->width > under->plain->x + under->plain->width ||
	    b->y + b->height > under->plain->y + under->plain->height)
		return 0;
	for (i = 0; i < under->avoids; i++)
		if (meets(b, &under->avoid[i]))
			return 0;
	for (i = 0; i < d->count; i++)
		if (d->mark[i])
			return 0;
	return 1;
}

static dword drawStrips(word region, dword x, dword y, dword w, dword h, const GlyphRun *d,
                        dword foreground, FontRecord *font, const FMUC_Under *under)
{
	dword columns, start, n, top, bottom;
	PixelBox inked;
	TextBlock b;

	inkRows(d, h, &top, &bottom);
	if (bottom <= top)
		return w + 1;
	inked.x = (int32_t)x;
	inked.y = (int32_t)(y + top);
	inked.width = (int32_t)(w + 1);
	inked.height = (int32_t)(bottom - top);
	columns = STRIP_PIXELS / (bottom - top);
	if (columns == 0)
		columns = 1;
	b.rows = (int32_t)(bottom - top);
	b.height = (int32_t)(h + 1);
	b.row = (int32_t)top;
	b.plainRows = onPlainRows(&inked, d, under);
	b.width = (int32_t)(w + 1);
	for (start = 0; start < w + 1; start += n) {
		n = w + 1 - start < columns ? w + 1 - start : columns;
		b.pixels = (dword *)TAP_Osd_SaveBox(region, x + start, y + top, n, bottom - top);
		if (!b.pixels)
			return start;
		b.stride = (int32_t)n;
		b.column = (int32_t)start;
		FMUC_ComposeGlyphs(&b, d, 0, d->count, foreground, font);
		TAP_Osd_RestoreBox(region, x + start, y + top, n, bottom - top, b.pixels);
		TAP_MemFree(b.pixels);
	}
	return start;
}

void FMUC_DrawText(word region, dword x, dword y, dword rightLimit, const char *text,
                   dword foreground, FontRecord *font, byte fitMode, byte align,
                   const FMUC_Under *under)
{
	dword regionWidth, right, width, height, drawX, drawn;
	GlyphRun glyphs;
	char *copy;

	FMUC_LastTextBox.width = 0;
	if (!text || !text[0] || !font || x >= rightLimit)
		return;
	regionWidth = GetOSDRegionWidth(region);
	if (regionWidth && rightLimit >= regionWidth)
		rightLimit = regionWidth - 1;

	copy = FMUC_TextCopy(text);
	if (!copy) {
		FMUC_DrawFailures++;
		return;
	}

	FMUC_LookUpGlyphs(&glyphs, copy, font);
	right = x + glyphs.width;
	if (right > rightLimit) {
		if (fitMode == FIT_ELLIPSIS)
			right += FMUC_GetStringWidth("... ", font);
		cutToFit(copy, font, x, rightLimit, &right);
		/* The width keeps the blank of "... ": right-aligned text ends
		 * that much before the limit. */
		if (fitMode == FIT_ELLIPSIS)
			strcat(copy, "...");
		if (right <= rightLimit)
			FMUC_LookUpGlyphs(&glyphs, copy, font);
	}
	if (right > rightLimit) {
		TAP_MemFree(copy);
		return;
	}

	height = glyphs.height;
	width = right - x;
	if (align == ALIGN_CENTER)
		drawX = x + (rightLimit - right) / 2;
	else if (align == ALIGN_RIGHT)
		drawX = rightLimit - width;
	else
		drawX = x;

	drawn = drawStrips(region, drawX, y, width, height, &glyphs, foreground, font, under);
	if (drawn < width + 1)
		FMUC_DrawFailures++;
	/* A text left out part of the way has its whole block as what it may
	 * have touched. */
	if (drawn) {
		FMUC_LastTextBox.x = (int32_t)drawX;
		FMUC_LastTextBox.y = (int32_t)y;
		FMUC_LastTextBox.width = (int32_t)(width + 1);
		FMUC_LastTextBox.height = (int32_t)(height + 1);
	}
	TAP_MemFree(copy);
}
