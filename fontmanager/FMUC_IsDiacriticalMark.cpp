/*
 * Tests a code point against three ranges and six single values; width sums leave out glyphs that
 * give 1.
 */
#include "wyvex_private.h"

int FMUC_IsDiacriticalMark(dword codePoint)
{
	if (codePoint >= 0x0300 && codePoint <= 0x036F)
		return 1;
	if (codePoint >= 0x0E34 && codePoint <= 0x0E3A)
		return 1;
	if (codePoint >= 0x0E47 && codePoint <= 0x0E4E)
		return 1;
	switch (codePoint) {
	case 0x00A8:
	case 0x00B4:
	case 0x00B8:
	case 0x0384:
	case 0x0385:
	case 0x0E31:
		return 1;
	}
	return 0;
}
