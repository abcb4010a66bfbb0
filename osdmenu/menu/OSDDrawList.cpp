/*
 * Clears the list area, then draws every row; the fill has to come first or it would cover them.
 */
#include "wyvex_private.h"

void OSDDrawList(void)
{
	int i;

	TAP_Osd_Draw3dBoxFill(OSDRgn, OSD_LIST_X, OSD_LIST_FILL_TOP, OSD_LIST_WIDTH,
	                      OSD_LIST_FILL_END - OSD_LIST_FILL_TOP, OSD_LIST_FILL_COLOR,
	                      OSD_LIST_FILL_COLOR, OSD_LIST_FILL_COLOR);
	for (i = 0; i < MENU_ROWS; i++)
		OSDDrawRow(i);
}
