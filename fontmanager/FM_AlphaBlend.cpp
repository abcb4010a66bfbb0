#include "wyvex_private.h"

byte FM_AlphaBlend(dword coverage, dword foreground, dword background)
{
	dword a = coverage & 0xFF;
	dword f = foreground & 0xFF;
	dword b = background & 0xFF;

	if (a == 0)
		return b;
	if (a == 255)
		return f;
	/* Divides by 256, not 255: one shift instead of a division per channel. */
	return ((255 - a) * b + a * f) >> 8;
}
