/*
 * Paints the whole region dark, then the grey rule over it.
 */
#include "wyvex_private.h"

void OSDDrawBackground(void)
{
	TAP_Osd_Draw3dBoxFill(OSDRgn, 0, 0, 720, 576, 0xFF101010, 0xFF101010, 0xFF101010);
	TAP_Osd_FillBox(OSDRgn, 50, 479, 614, 2, 0xFF808080);
}
