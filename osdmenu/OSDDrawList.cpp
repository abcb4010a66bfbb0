/*
 * Fills the list area first, since the rows draw over it.
 */
#include "wyvex_private.h"

void OSDDrawList(void)
{
	int i;

	TAP_Osd_Draw3dBoxFill(OSDRgn, 60, 96, 600, 367, 0xFF1E1E1E, 0xFF1E1E1E, 0xFF1E1E1E);
	for (i = 0; i < MENU_ROWS; i++)
		OSDDrawRow(i);
}
