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

static char *workingCopy(const char *text)
{
	dword length = strlen(text);
	int hasAnsiChars, hasUTFChars;
	char *copy;

	GetStringEncoding(text, &hasAnsiChars, &hasUTFChars);
	if (hasAnsiChars && !hasUTFChars) {
		/* Counted behind a selector that holds a zero byte. */
		length = (StrToUTF8Size(text) - 1) / 3;
		copy = (char *)TAP_MemAlloc(4 * length + 20);
		if (copy)
			StrToUTF8(text, copy, 9);
	} else {
		/* The selector is no part of what is drawn, and strlen of the
		 * whole text would stop at the NUL of 0x10 0x00 nn. */
		text = SkipCharTableBytes(text);
		length = strlen(text);
		copy = (char *)TAP_MemAlloc(length + 20);
		if (copy) {
			strncpy(copy, text, length + 20);
			copy[length + 19] = 0;
		}
	}
	return copy;
}

/* FM_AlphaBlendRGB for a coverage of 1 to 254, with the alpha of the
 * foreground, as it runs once per pixel: red and blue are blended side by
 * side in one word, as no channel's sum of products, at most 255 x 255,
 * reaches the next channel's bits. The same integers as channel by channel. */
static inline dword blend(dword k, dword f, dword b)
{
	dword rb = ((b & 0xFF00FF) * (255 - k) + (f & 0xFF00FF) * k) >> 8;
	dword g = ((b & 0xFF00) * (255 - k) + (f & 0xFF00) * k) >> 8;

	return (f & 0xFF000000) | (rb & 0xFF00FF) | (g & 0xFF00);
}

/* The glyphs of one draw, looked up once for measuring and composing. A
 * longer text keeps the rest of its characters to be looked up as drawn. */
#define DRAW_GLYPHS 96

typedef struct {
	GlyphCacheEntry *glyph[DRAW_GLYPHS];
	byte mark[DRAW_GLYPHS];
	int count;
	const char *rest; /* the first character not in the list */
	dword width, height;
} DrawGlyphs;

static void addGlyph(DrawGlyphs *d, GlyphCacheEntry *glyph)
{
	int mark = glyph && FMUC_IsDiacriticalMark(glyph->codePoint);

	if (glyph && !mark)
		d->width += glyph->width;
	if (glyph && glyph->height > d->height)
		d->height = glyph->height;
	if (d->count < DRAW_GLYPHS) {
		d->glyph[d->count] = glyph;
		d->mark[d->count] = (byte)mark;
		d->count++;
	}
}

/* Measures the text as FMUC_GetStringWidth and FMUC_GetStringHeight do, in
 * one walk that keeps the glyphs it finds. */
static void lookUpGlyphs(DrawGlyphs *d, const char *text, FontRecord *font)
{
	GlyphCacheEntry *glyph;
	byte length;

	d->count = 0;
	d->width = d->height = 0;
	d->rest = NULL;
	while (*text) {
		if (d->count == DRAW_GLYPHS && !d->rest)
			d->rest = text;
		length = 1;
		glyph = FMUC_GetGlyphData(font, text, &length);
		addGlyph(d, glyph);
		text += length;
	}
}

/* Four coverage bytes from any address, the first in the low byte. */
static inline dword fourCoverages(const byte *p)
{
	return (dword)p[0] | (dword)p[1] << 8 | (dword)p[2] << 16 | (dword)p[3] << 24;
}

/* The blends of one background pixel with the draw's foreground, by
 * coverage. A text's glyphs mostly lie on a few plain colours (a line of a
 * gradient is one colour), and its coverages repeat from glyph to glyph:
 * most blends are found here. An entry holds only while its stamp is the
 * memo's: a new background or a new draw takes a new stamp, which empties
 * the table at once. */
typedef struct {
	dword stamp, result;
} Blend;

static Blend blends[255];
static dword blendStamp;

typedef struct {
	dword background, stamp;
} Memo;

static dword newBlendStamp(void)
{
	/* After the stamps went round, an old entry could match again. */
	if (++blendStamp == 0) {
		memset(blends, 0, sizeof blends);
		blendStamp = 1;
	}
	return blendStamp;
}

typedef struct {
	dword *block;
	dword stride, rows;
	int pen, centre;
	dword foreground;
	Memo memo;
} Composer;

/* One pixel of coverage k, 1 to 255. */
static inline void paint(Memo *m, dword foreground, dword *pixel, dword k)
{
	Blend *b;
	dword p;

	if (k == 255) {
		*pixel = foreground;
		return;
	}
	p = *pixel;
	if (p != m->background) {
		m->background = p;
		m->stamp = newBlendStamp();
	}
	b = &blends[k];
	if (b->stamp != m->stamp) {
		b->stamp = m->stamp;
		b->result = blend(k, foreground, p);
	}
	*pixel = b->result;
}

/* The four coverages at p (one glyph row's bytes), painted. */
static inline void paintFour(Memo *m, dword foreground, dword *pixel, dword four)
{
	dword k;

	if ((k = four & 0xFF))
		paint(m, foreground, pixel, k);
	if ((k = (four >> 8) & 0xFF))
		paint(m, foreground, pixel + 1, k);
	if ((k = (four >> 16) & 0xFF))
		paint(m, foreground, pixel + 2, k);
	if ((k = four >> 24))
		paint(m, foreground, pixel + 3, k);
}

/* Whether any of the eight bytes at p is not 0 (in any byte order). */
static inline dword eightCoverages(const byte *p)
{
	dword a, b;

	memcpy(&a, p, 4);
	memcpy(&b, p + 4, 4);
	return a | b;
}

/* The rows from the first to the last that hold a coverage that is not 0,
 * of the rows x width bytes at bitmap; *last < *first when none does. The
 * bytes are walked as one run, eight at a time, from either end: a glyph's
 * empty rows above and below its ink then cost no row of their own. */
static void inkedRows(const byte *bitmap, dword width, dword rows, dword *first, dword *last)
{
	const byte *p = bitmap, *end = bitmap + width * rows;

	while ((dword)(end - p) >= 8 && !eightCoverages(p))
		p += 8;
	while (p < end && !*p)
		p++;
	if (p == end) {
		*first = 1;
		*last = 0;
		return;
	}
	*first = (dword)(p - bitmap) / width;
	while ((dword)(end - p) >= 8 && !eightCoverages(end - 8))
		end -= 8;
	while (!end[-1])
		end--;
	*last = (dword)(end - 1 - bitmap) / width;
}

/* Blends one glyph into the block of stride x rows pixels. Pixels that would
 * fall outside it (a mark at the start of the text, or one wider than the
 * room left) are dropped: the glyph is clipped to the block once, so the
 * pixel loop does no bounds tests. Most coverage is 0: four bytes are tested
 * at once, and the last one to three bytes of a row too, with the bytes
 * after them masked off, but in the glyph's last row and in glyphs under 3
 * wide (where the bytes after them can lie outside the bitmap). */
static void composeGlyph(Composer *c, const GlyphCacheEntry *glyph, int mark)
{
	int left = mark ? c->centre - (glyph->width >> 1) : c->pen;
	int j0 = left < 0 ? -left : 0;
	int j1 = (int)c->stride - left < (int)glyph->width ? (int)c->stride - left : glyph->width;
	dword rows = glyph->height < c->rows ? glyph->height : c->rows;
	dword foreground = c->foreground, stride = c->stride, width = glyph->width, i, k, four;
	dword first = 0, last = 0, masked, tailMask;
	const byte *coverage, *p, *quads, *end;
	dword *row, *pixel;
	Memo m = c->memo;
	int n = j1 - j0;

	if (n > 0 && rows)
		inkedRows(glyph->bitmap, width, rows, &first, &last);
	else
		first = 1;
	/* A row's tail word reaches at most 3 bytes past its end: the next
	 * row's when the glyph is 3 or more wide, so in every row before the
	 * glyph's last. */
	masked = width < 3 ? 0 : last + 1 < glyph->height ? last + 1 : glyph->height - 1;
	tailMask = (n & 3) ? 0xFFFFFFFFu >> (32 - 8 * (n & 3)) : 0;
	coverage = glyph->bitmap + first * width + j0;
	row = c->block + first * stride + left + j0;
	/* Pointers rather than indexes: the row loop keeps everything in
	 * registers. */
	for (i = first; i <= last; i++, coverage += width, row += stride) {
		quads = coverage + (n & ~3);
		end = coverage + n;
		for (p = coverage, pixel = row; p < quads; p += 4, pixel += 4) {
			four = fourCoverages(p);
			if (four)
				paintFour(&m, foreground, pixel, four);
		}
		if (i < masked) {
			if (tailMask && (four = fourCoverages(p) & tailMask))
				paintFour(&m, foreground, pixel, four);
			continue;
		}
		for (; p < end; p++, pixel++)
			if ((k = *p))
				paint(&m, foreground, pixel, k);
	}
	c->memo = m;
	if (!mark) {
		c->centre = c->pen + (glyph->width >> 1);
		c->pen += glyph->width;
	}
}

/* Composes every glyph, the listed ones first, into the block of (w + 1) x
 * (h + 1) pixels. */
static void compose(dword *block, dword w, dword h, const DrawGlyphs *d, dword foreground,
                    FontRecord *font)
{
	Composer c;
	GlyphCacheEntry *glyph;
	const char *text = d->rest;
	byte length;
	int i;

	c.block = block;
	c.stride = w + 1;
	c.rows = h + 1;
	c.pen = c.centre = 0;
	c.foreground = foreground;
	/* A fresh stamp: no blend of another draw's foreground is kept. */
	c.memo.background = 0;
	c.memo.stamp = newBlendStamp();
	for (i = 0; i < d->count; i++)
		if (d->glyph[i])
			composeGlyph(&c, d->glyph[i], d->mark[i]);
	while (text && *text) {
		length = 1;
		glyph = FMUC_GetGlyphData(font, text, &length);
		text += length;
		if (glyph)
			composeGlyph(&c, glyph, FMUC_IsDiacriticalMark(glyph->codePoint));
	}
}

PixelBox FMUC_LastTextBox;
dword FMUC_DrawFailures = 0;

void FMUC_PutStringAA(word region, dword x, dword y, dword rightLimit, const char *text,
                      dword foreground, FontRecord *font, byte fitMode, byte align)
{
	dword regionWidth, right, width, height, drawX;
	DrawGlyphs glyphs;
	dword *block;
	char *copy;

	FMUC_LastTextBox.width = 0;
	if (!text || !text[0] || !font || x >= rightLimit)
		return;
	regionWidth = GetOSDRegionWidth(region);
	if (regionWidth && rightLimit >= regionWidth)
		rightLimit = regionWidth - 1;

	copy = workingCopy(text);
	if (!copy) {
		FMUC_DrawFailures++;
		return;
	}
	MakeValidFileName(copy);

	lookUpGlyphs(&glyphs, copy, font);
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
			lookUpGlyphs(&glyphs, copy, font);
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

	block = (dword *)TAP_Osd_SaveBox(region, drawX, y, width + 1, height + 1);
	if (block) {
		compose(block, width, height, &glyphs, foreground, font);
		TAP_Osd_RestoreBox(region, drawX, y, width + 1, height + 1, block);
		TAP_MemFree(block);
		FMUC_LastTextBox.x = (int32_t)drawX;
		FMUC_LastTextBox.y = (int32_t)y;
		FMUC_LastTextBox.width = (int32_t)(width + 1);
		FMUC_LastTextBox.height = (int32_t)(height + 1);
	} else {
		FMUC_DrawFailures++;
	}
	TAP_MemFree(copy);
}
