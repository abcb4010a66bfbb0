/*
 * Paints the region in the background colour, then the grey rule, which the fill would otherwise
 * cover.
 */
#include "wyvex_private.h"

void OSDDrawBackground(void)
{
	TAP_Osd_Draw3dBoxFill(OSDRgn, 0, 0, OSD_SCREEN_WIDTH, OSD_SCREEN_HEIGHT,
	                      OSD_BACKGROUND_COLOR, OSD_BACKGROUND_COLOR, OSD_BACKGROUND_COLOR);
	TAP_Osd_FillBox(OSDRgn, OSD_RULE_X, OSD_RULE_Y, OSD_RULE_WIDTH, OSD_RULE_HEIGHT,
	                0xFF808080);
}
