#include <string.h>

#include "wyvex_private.h"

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

/* The blends of the foreground over one background colour, by coverage, for
 * the colour pairs met last: a text's glyphs mostly lie on a few plain
 * colours (a line of a gradient is one colour), the same pairs come back
 * from text to text, and their coverages repeat from glyph to glyph. A pair
 * has one of the tables of its set, the one used longest ago giving way to
 * a new pair. A result not worked out yet holds the foreground's alpha
 * inverted, which no blend of that foreground has. */
#define BLEND_SETS 8
#define BLEND_WAYS 4

typedef struct {
	dword foreground, background, used;
	dword result[256];
} BlendTable;

static BlendTable blendTables[BLEND_SETS][BLEND_WAYS];
static dword blendClock;

static BlendTable *blendTable(dword foreground, dword background)
{
	dword x = background ^ foreground * 0x85EBCA77u, way, oldest = 0;
	BlendTable *t;
	dword empty = foreground ^ 0xFF000000u, *r, *end;

	/* Neighbouring colours of a gradient go to different sets. */
	x ^= x >> 16;
	x *= 0x9E3779B1u;
	t = blendTables[x >> 29];
	blendClock++;
	for (way = 0; way < BLEND_WAYS; way++) {
		if (t[way].used && t[way].foreground == foreground &&
		    t[way].background == background) {
			t[way].used = blendClock;
			return &t[way];
		}
		if (t[way].used < t[oldest].used)
			oldest = way;
	}
	t += oldest;
	t->used = blendClock;
	t->foreground = foreground;
	t->background = background;
	for (r = t->result, end = r + 256; r < end; r += 4)
		r[0] = r[1] = r[2] = r[3] = empty;
	/* Full coverage is the foreground, alpha and all. */
	t->result[255] = foreground;
	return t;
}

/* A draw in progress: its block, the pen, the foreground and the blends of
 * the background met last. */
typedef struct {
	dword *block;
	int stride, rows, column, row, width, height;
	int pen, centre;
	const GlyphCacheEntry *base; /* the glyph before the pen, which a mark goes over */
	int plainRows;
	dword foreground;
	dword other;      /* the colour of the last pixel blended alone */
	dword background; /* of table */
	BlendTable *table;
} Composer;

/* The blend of coverage k over the table's background, worked out and kept.
 * Out of line: the pixel loop would otherwise work out every blend before it
 * looks whether it has it. */
static __attribute__((noinline)) dword blendOnce(dword *result, dword k, dword foreground,
                                                 dword background)
{
	return result[k] = blend(k, foreground, background);
}

/* One pixel of coverage k (1 to 255) over another colour than the table's:
 * the table of that colour becomes the draw's. */
/* The last blend of each coverage, with the colour it was over, for the
 * foreground of the stamp: over text drawn again at its place each pixel
 * has a colour of its own, but pixels of one coverage mostly the same. */
typedef struct {
	dword stamp, background, result;
} CoverageMemo;

static CoverageMemo coverageMemo[256];
static dword coverageStamp, coverageForeground;

/* A pixel of coverage k (1 to 254) over another colour, p, than the
 * table's: a second pixel in a row over the same colour (a new line of a
 * gradient) makes that colour's table the draw's; a pixel over a colour of
 * its own is blended alone. */
static __attribute__((noinline)) dword paintOther(Composer *c, dword p, dword k)
{
	CoverageMemo *m = &coverageMemo[k];
	dword r;

	if (p == c->other) {
		c->background = p;
		c->table = blendTable(c->foreground, p);
		r = c->table->result[k];
		if ((r ^ c->foreground) >> 24)
			r = blendOnce(c->table->result, k, c->foreground, p);
	} else {
		r = blend(k, c->foreground, p);
	}
	c->other = p;
	m->stamp = coverageStamp;
	m->background = p;
	m->result = r;
	return r;
}

/* One pixel of coverage k, 1 to 255. */
#define PAINT(c, pixel, k)                                                                         \
	do {                                                                                       \
		dword p_ = *(pixel), r_;                                                           \
		if (k == 255) {                                                                    \
			r_ = foreground;                                                           \
		} else if (p_ == background) {                                                     \
			r_ = result[k];                                                            \
			if ((r_ ^ foreground) >> 24)                                               \
				r_ = blendOnce(result, k, foreground, background);                 \
		} else if (coverageMemo[k].background == p_ &&                                     \
		           coverageMemo[k].stamp == coverageStamp) {                               \
			r_ = coverageMemo[k].result;                                               \
		} else {                                                                           \
			r_ = paintOther(c, p_, k);                                                 \
			background = (c)->background;                                              \
			result = (c)->table->result;                                               \
		}                                                                                  \
		*(pixel) = r_;                                                                     \
	} while (0)

/* Four coverage bytes from any address, in one load where the machine has
 * one. */
static inline dword fourCoverages(const byte *p)
{
	dword four;

	memcpy(&four, p, 4);
	return four;
}

/* One pixel of coverage k over the row's colour, whose blends are result. */
#define PAINT_PLAIN(pixel, k)                                                                      \
	do {                                                                                       \
		dword r_ = result[k];                                                              \
		if ((r_ ^ foreground) >> 24)                                                       \
			r_ = blendOnce(result, k, foreground, background);                         \
		*(pixel) = r_;                                                                     \
	} while (0)

/* The rows of a glyph over rows of one colour each (pixels no other glyph
 * took): the row's colour is read once, at its first pixel. */
static void composePlain(Composer *c, const byte *coverage, dword *row, dword width, dword rows,
                         int n)
{
	dword foreground = c->foreground, background = c->background, *result = c->table->result;
	dword k, stride = (dword)c->stride, quads = (dword)n & ~3u, tail = (dword)n & 3u;
	const byte *p, *q, *last = coverage + rows * width;
	dword *pixel;

	for (; coverage < last; coverage += width, row += stride) {
		if (row[0] != background) {
			background = c->background = row[0];
			c->table = blendTable(foreground, background);
			result = c->table->result;
		}
		p = coverage;
		pixel = row;
		for (q = coverage + quads; p != q; p += 4, pixel += 4) {
			if (!fourCoverages(p))
				continue;
			if ((k = p[0]))
				PAINT_PLAIN(pixel, k);
			if ((k = p[1]))
				PAINT_PLAIN(pixel + 1, k);
			if ((k = p[2]))
				PAINT_PLAIN(pixel + 2, k);
			if ((k = p[3]))
				PAINT_PLAIN(pixel + 3, k);
		}
		/* The last one to three columns. */
		switch (tail) {
		case 3:
			if ((k = p[2]))
				PAINT_PLAIN(pixel + 2, k);
			/* fall through */
		case 2:
			if ((k = p[1]))
				PAINT_PLAIN(pixel + 1, k);
			/* fall through */
		case 1:
			if ((k = p[0]))
				PAINT_PLAIN(pixel, k);
			break;
		default:
			break;
		}
	}
}

/* Blends the ink rows of one glyph into the composer's block: pixels that
 * would fall outside the text block (a mark at the start of the text, or
 * one wider than the room left) or outside the composer's columns are
 * dropped, the glyph clipped once so the pixel loop does no bounds tests.
 * Most coverage is 0 between strokes too: four bytes are tested at once. The
 * pixel loop keeps the background and its blends in registers; a pixel of
 * another colour goes the long way. */
static void composeGlyph(Composer *c, const GlyphCacheEntry *glyph, const GlyphInk *ink, int left)
{
	int j0 = ink->firstColumn, j1 = ink->lastColumn + 1, lo, hi, n;
	int first = ink->firstRow, last = ink->lastRow;
	dword i, width = glyph->width, stride = (dword)c->stride, k;
	dword foreground = c->foreground, background, *result;
	const byte *coverage, *p, *quads, *end;
	dword *row, *pixel;

	/* The columns of the text block and of this composer. */
	lo = c->column > 0 ? c->column : 0;
	hi = c->column + c->stride < c->width ? c->column + c->stride : c->width;
	if (left + j0 < lo)
		j0 = lo - left;
	if (left + j1 > hi)
		j1 = hi - left;
	n = j1 - j0;
	/* The rows of the text block and of this composer. */
	lo = c->row > 0 ? c->row : 0;
	hi = c->row + c->rows < c->height ? c->row + c->rows : c->height;
	if (first < lo)
		first = lo;
	if (last >= hi)
		last = hi - 1;
	if (n <= 0 || first > last)
		return;
	coverage = glyph->bitmap + (dword)first * width + j0;
	row = c->block + (dword)(first - c->row) * stride + (left + j0 - c->column);
	background = c->background;
	result = c->table->result;
	/* A glyph drawn left of the pen lies over the last columns of the one
	 * before it: its pixels are not all of their row's colour. */
	if (c->plainRows && !ink->overhang) {
		composePlain(c, coverage, row, width, (dword)(last - first + 1), n);
		return;
	}
	for (i = (dword)first; i <= (dword)last; i++, coverage += width, row += stride) {
		quads = coverage + (n & ~3);
		end = coverage + n;
		for (p = coverage, pixel = row; p < quads; p += 4, pixel += 4) {
			if (!fourCoverages(p))
				continue;
			if ((k = p[0]))
				PAINT(c, pixel, k);
			if ((k = p[1]))
				PAINT(c, pixel + 1, k);
			if ((k = p[2]))
				PAINT(c, pixel + 2, k);
			if ((k = p[3]))
				PAINT(c, pixel + 3, k);
		}
		for (; p < end; p++, pixel++)
			if ((k = *p))
				PAINT(c, pixel, k);
	}
}

/* The columns a glyph at pen is drawn left of it: as far as its ink reaches
 * left of its origin, but never left of the text block (a glyph at the
 * start stays where a font without overhangs draws it). */
static inline int shiftOf(const GlyphInk *ink, int pen)
{
	return ink->overhang < pen ? ink->overhang : pen;
}

/* Moves the pen past a glyph that is not a mark. */
static inline void advance(Composer *c, const GlyphCacheEntry *glyph)
{
	c->base = glyph;
	c->centre = c->pen + (glyph->width >> 1);
	c->pen += glyph->width;
}

/* Places one glyph at the pen, or left of it as far as its ink reaches (a
 * mark over the middle of the glyph before it, as that is drawn), and
 * composes it when it reaches into c's columns. Only a glyph that may
 * reach them is looked at for how far left it is drawn. */
static void place(Composer *c, const GlyphCacheEntry *glyph, int mark)
{
	int width = glyph->width, end = c->column + c->stride, left;
	const GlyphInk *ink;

	if (mark) {
		left = c->centre - (width >> 1);
		if (c->base)
			left -= shiftOf(FMUC_GlyphInkOf(c->base),
			                c->centre - (c->base->width >> 1));
	} else {
		left = c->pen;
	}
	if (left < end + width && left + width > c->column) {
		ink = FMUC_GlyphInkOf(glyph);
		if (!mark)
			left -= shiftOf(ink, left);
		if (left < end)
			composeGlyph(c, glyph, ink, left);
	}
	if (!mark)
		advance(c, glyph);
}

void FMUC_ComposeGlyphs(const TextBlock *b, const GlyphRun *run, int first, int end,
                        dword foreground, FontRecord *font)
{
	GlyphCacheEntry *glyph;
	const char *text = end >= run->count ? run->rest : 0;
	byte length;
	Composer c;
	int i;

	c.block = b->pixels;
	c.stride = b->stride;
	c.rows = b->rows;
	c.column = b->column;
	c.row = b->row;
	c.width = b->width;
	c.height = b->height;
	c.plainRows = b->plainRows;
	c.foreground = foreground;
	c.other = foreground ^ 0xFF000000u;
	/* The memo of coverages holds for one foreground. */
	if (foreground != coverageForeground || !coverageStamp) {
		coverageForeground = foreground;
		if (++coverageStamp == 0) {
			memset(coverageMemo, 0, sizeof(coverageMemo));
			coverageStamp = 1;
		}
	}
	/* Most of a text's pixels lie on the colour of its block's corner. */
	c.background = b->pixels[0];
	c.table = blendTable(foreground, c.background);
	c.pen = c.centre = 0;
	c.base = 0;
	for (i = 0; i < end && i < run->count; i++) {
		glyph = run->glyph[i];
		if (!glyph)
			continue;
		if (i >= first) {
			place(&c, glyph, run->mark[i]);
		} else if (!run->mark[i]) {
			advance(&c, glyph);
		}
	}
	while (text && *text) {
		length = 1;
		glyph = FMUC_GetGlyphData(font, text, &length);
		text += length;
		if (glyph)
			place(&c, glyph, FMUC_IsDiacriticalMark(glyph->codePoint));
	}
}
