#include <string.h>

#include "wyvex.h"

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
		copy = (char *)TAP_MemAlloc(length + 20);
		if (copy) {
			strncpy(copy, text, length + 20);
			copy[length + 19] = 0;
		}
	}
	return copy;
}

/* FM_AlphaBlendRGB for a coverage of 1 to 254, with the alpha of the
 * foreground: the same arithmetic, inlined, as it runs once per pixel. */
static inline dword blend(dword k, dword f, dword b)
{
	dword red = ((255 - k) * ((b >> 16) & 0xFF) + k * ((f >> 16) & 0xFF)) >> 8;
	dword green = ((255 - k) * ((b >> 8) & 0xFF) + k * ((f >> 8) & 0xFF)) >> 8;
	dword blue = ((255 - k) * (b & 0xFF) + k * (f & 0xFF)) >> 8;

	return (f & 0xFF000000) | (red << 16) | (green << 8) | blue;
}

/* Blends every glyph into the block of (w + 1) x (h + 1) pixels. Pixels that
 * would fall outside it (a mark at the start of the text, or one wider than
 * the room left) are dropped: each glyph is clipped to the block once, so the
 * pixel loop does no bounds tests. */
static void compose(dword *block, dword w, dword h, const char *text, dword foreground,
                    FontRecord *font)
{
	dword memoPixel = 0, memoCoverage = 0, memoResult = 0;
	dword stride = w + 1, k, i, rows;
	GlyphCacheEntry *glyph;
	int pen = 0, centre = 0, left, j, j0, j1, mark;
	const byte *coverage;
	dword *row;
	byte length;

	while (*text) {
		length = 1;
		glyph = FMUC_GetGlyphData(font, text, &length);
		text += length;
		if (!glyph)
			continue;
		mark = FMUC_IsDiacriticalMark(glyph->codePoint);
		left = mark ? centre - (glyph->width >> 1) : pen;
		j0 = left < 0 ? -left : 0;
		j1 = (int)stride - left < (int)glyph->width ? (int)stride - left : glyph->width;
		rows = glyph->height < h + 1 ? glyph->height : h + 1;
		if (j0 >= j1)
			rows = 0;
		/* Both pointers start at the glyph's first column inside the
		 * block. */
		for (i = 0; i < rows; i++) {
			coverage = glyph->bitmap + i * glyph->width + j0;
			row = block + i * stride + (left + j0);
			for (j = 0; j < j1 - j0; j++) {
				k = coverage[j];
				if (k == 0)
					continue;
				if (k == 255) {
					row[j] = foreground;
					continue;
				}
				/* Runs of equal coverage over equal pixels are common
				 * (stems over a plain background): blend them once. */
				if (k != memoCoverage || row[j] != memoPixel) {
					memoPixel = row[j];
					memoCoverage = k;
					memoResult = blend(k, foreground, row[j]);
				}
				row[j] = memoResult;
			}
		}
		if (!mark) {
			centre = pen + (glyph->width >> 1);
			pen += glyph->width;
		}
	}
}

void FMUC_PutStringAA(word region, dword x, dword y, dword rightLimit, const char *text,
                      dword foreground, FontRecord *font, byte fitMode, byte align)
{
	dword regionWidth, right, width, height, drawX;
	dword *block;
	char *copy;

	if (!text || !text[0] || !font || x >= rightLimit)
		return;
	regionWidth = GetOSDRegionWidth(region);
	if (regionWidth && rightLimit >= regionWidth)
		rightLimit = regionWidth - 1;

	copy = workingCopy(text);
	if (!copy)
		return;
	MakeValidFileName(copy);

	right = x + FMUC_GetStringWidth(copy, font);
	if (right > rightLimit) {
		if (fitMode == FIT_ELLIPSIS)
			right += FMUC_GetStringWidth("... ", font);
		cutToFit(copy, font, x, rightLimit, &right);
		/* The width keeps the blank of "... ": right-aligned text ends
		 * that much before the limit. */
		if (fitMode == FIT_ELLIPSIS)
			strcat(copy, "...");
	}
	if (right > rightLimit) {
		TAP_MemFree(copy);
		return;
	}

	height = FMUC_GetStringHeight(copy, font);
	width = right - x;
	if (align == ALIGN_CENTER)
		drawX = x + (rightLimit - right) / 2;
	else if (align == ALIGN_RIGHT)
		drawX = rightLimit - width;
	else
		drawX = x;

	block = (dword *)TAP_Osd_SaveBox(region, drawX, y, width + 1, height + 1);
	if (block) {
		compose(block, width, height, copy, foreground, font);
		TAP_Osd_RestoreBox(region, drawX, y, width + 1, height + 1, block);
		TAP_MemFree(block);
	}
	TAP_MemFree(copy);
}
