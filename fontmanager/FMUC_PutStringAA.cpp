/*
 * Draws a string by passing its arguments on to FMUC_DrawText with a final 0.
 */
#include "wyvex_private.h"

PixelBox FMUC_LastTextBox;
dword FMUC_DrawFailures = 0;

void FMUC_PutStringAA(word region, dword x, dword y, dword rightLimit, const char *text,
                      dword foreground, FontRecord *font, byte fitMode, byte align)
{
	FMUC_DrawText(region, x, y, rightLimit, text, foreground, font, fitMode, align, 0);
}
