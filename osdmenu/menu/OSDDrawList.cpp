#include "wyvex_private.h"

void OSDDrawList(void)
{
	int i;

	TAP_Osd_Draw3dBoxFill(OSDRgn, OSD_LIST_X, OSD_LIST_FILL_TOP, OSD_LIST_WIDTH,
	                      OSD_LIST_FILL_END - OSD_LIST_FILL_TOP, 0xFF1E1E1E, 0xFF1E1E1E,
	                      0xFF1E1E1E);
	for (i = 0; i < MENU_ROWS; i++)
		OSDDrawRow(i);
}
