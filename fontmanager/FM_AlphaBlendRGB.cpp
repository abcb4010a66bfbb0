/*
 * Blends two colours channel by channel; FM_AlphaBlend masks each shifted value to 8 bits itself.
 */
#include "wyvex_private.h"

dword FM_AlphaBlendRGB(dword coverage, dword foreground, dword background)
{
	dword red = FM_AlphaBlend(coverage, foreground >> 16, background >> 16);
	dword green = FM_AlphaBlend(coverage, foreground >> 8, background >> 8);
	dword blue = FM_AlphaBlend(coverage, foreground, background);

	return (red << 16) | (green << 8) | blue;
}
