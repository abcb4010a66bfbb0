#include "wyvex_private.h"

/* The width of the glyphs first to end - 1 of run (marks take none). */
static dword widthOf(const GlyphRun *run, int first, int end)
{
	dword width = 0;
	int i;

	for (i = first; i < end; i++)
		if (run->glyph[i] && !run->mark[i])
			width += run->glyph[i]->width;
	return width;
}

/* Widens the rows *top to *bottom - 1 to those that hold ink in glyphs
 * first to end - 1 of run. */
static void inkRows(const GlyphRun *run, int first, int end, int *top, int *bottom)
{
	const GlyphInk *ink;
	int i;

	for (i = first; i < end; i++) {
		if (!run->glyph[i])
			continue;
		ink = FMUC_GlyphInkOf(run->glyph[i]);
		if (ink->firstRow > ink->lastRow)
			continue;
		if (ink->firstRow < *top)
			*top = ink->firstRow;
		if (ink->lastRow + 1 > *bottom)
			*bottom = ink->lastRow + 1;
	}
}

/* Whether run has a mark: it lies over the middle of the glyph before it
 * and may reach past that glyph's columns, into those of a changed one. */
static int hasMark(const GlyphRun *run)
{
	int i;

	for (i = 0; i < run->count; i++)
		if (run->mark[i])
			return 1;
	return 0;
}

/* Draws the glyphs of now that differ from those of was, both drawn whole
 * from x at y: the same glyphs at the same pens draw the same pixels. The
 * glyphs in between, each inked only in its own columns, are composed over
 * what lies there without text; 0 when that cannot be had. */
static int drawChange(word region, dword x, dword y, const GlyphRun *was, const GlyphRun *now,
                      dword foreground, FontRecord *font, dword *(*under)(const PixelBox *))
{
	int prefix = 0, suffix = 0, wasEnd, nowEnd, top = 0x7FFF, bottom = 0;
	dword pen, wasWidth, nowWidth;
	PixelBox box;
	TextBlock b;

	if (hasMark(was) || hasMark(now))
		return 0;
	while (prefix < was->count && prefix < now->count &&
	       was->glyph[prefix] == now->glyph[prefix])
		prefix++;
	while (suffix < was->count - prefix && suffix < now->count - prefix &&
	       was->glyph[was->count - 1 - suffix] == now->glyph[now->count - 1 - suffix])
		suffix++;
	wasEnd = was->count - suffix;
	nowEnd = now->count - suffix;
	wasWidth = widthOf(was, prefix, wasEnd);
	nowWidth = widthOf(now, prefix, nowEnd);
	/* Glyphs behind a change of width move: they change too. */
	if (wasWidth != nowWidth) {
		wasEnd = was->count;
		nowEnd = now->count;
		wasWidth = widthOf(was, prefix, wasEnd);
		nowWidth = widthOf(now, prefix, nowEnd);
	}
	/* Only the rows that hold ink before or after change. */
	inkRows(was, prefix, wasEnd, &top, &bottom);
	inkRows(now, prefix, nowEnd, &top, &bottom);
	pen = widthOf(now, 0, prefix);
	box.x = (int32_t)(x + pen);
	box.y = (int32_t)y + top;
	box.width = (int32_t)(wasWidth > nowWidth ? wasWidth : nowWidth);
	box.height = bottom - top;
	if (box.width <= 0 || box.height <= 0)
		return 1;
	b.pixels = under(&box);
	if (!b.pixels)
		return 0;
	b.stride = box.width;
	b.rows = box.height;
	b.column = (int32_t)pen;
	b.row = top;
	/* What under gives has no text: each row is the bar's line or the fill,
	 * and the glyphs, without marks, lie side by side. */
	b.plainRows = 1;
	b.width = (int32_t)(now->width + 1);
	b.height = (int32_t)(now->height + 1);
	FMUC_ComposeGlyphs(&b, now, prefix, nowEnd, foreground, font);
	TAP_Osd_RestoreBox(region, (dword)box.x, (dword)box.y, (dword)box.width, (dword)box.height,
	                   b.pixels);
	TAP_MemFree(b.pixels);
	return 1;
}

int FMUC_PutChangedGlyphs(word region, dword x, dword y, dword rightLimit, const char *before,
                          const char *text, dword foreground, FontRecord *font,
                          dword *(*under)(const PixelBox *box))
{
	dword regionWidth;
	GlyphRun was, now;
	char *wasCopy, *nowCopy;
	int drawn = 0;

	if (!before || !before[0] || !text || !text[0] || !font || x >= rightLimit)
		return 0;
	regionWidth = GetOSDRegionWidth(region);
	if (regionWidth && rightLimit >= regionWidth)
		rightLimit = regionWidth - 1;
	wasCopy = FMUC_TextCopy(before);
	nowCopy = FMUC_TextCopy(text);
	if (wasCopy && nowCopy) {
		FMUC_LookUpGlyphs(&was, wasCopy, font);
		FMUC_LookUpGlyphs(&now, nowCopy, font);
		/* Only texts drawn whole, each glyph in the list. */
		if (!was.rest && !now.rest && x + was.width <= rightLimit &&
		    x + now.width <= rightLimit)
			drawn = drawChange(region, x, y, &was, &now, foreground, font, under);
	}
	if (drawn) {
		FMUC_LastTextBox.x = (int32_t)x;
		FMUC_LastTextBox.y = (int32_t)y;
		FMUC_LastTextBox.width = (int32_t)(now.width + 1);
		FMUC_LastTextBox.height = (int32_t)(now.height + 1);
	}
	if (wasCopy)
		TAP_MemFree(wasCopy);
	if (nowCopy)
		TAP_MemFree(nowCopy);
	return drawn;
}
