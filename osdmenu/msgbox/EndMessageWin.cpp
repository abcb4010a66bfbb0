#include "wyvex_private.h"

void EndMessageWin(void)
{
	if (wyv_rgn)
		TAP_Osd_Delete(wyv_rgn);
	wyv_rgn = 0;
	TAP_Osd_Sync();
}
