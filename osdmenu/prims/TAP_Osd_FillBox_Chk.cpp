#include "wyvex_private.h"

int TAP_Osd_FillBox_Chk(const char *tag, word region, dword x, dword y, dword w, dword h,
                        dword color)
{
	int result;

	if (!isOSDRegionAlive(region)) {
		TAP_SPrint(
		        puffer,
		        "TAP_Osd_FillBox_Chk Warning: rgn(%d) points to an undefined region @ %s\n",
		        region, tag);
		PrintNet(puffer);
	}
	if (x > 719) {
		TAP_SPrint(puffer, "TAP_Osd_FillBox_Chk Warning: x(%d) out of range @ %s\n", x,
		           tag);
		PrintNet(puffer);
	}
	if (y > 575) {
		TAP_SPrint(puffer, "TAP_Osd_FillBox_Chk Warning: y(%d) out of range @ %s\n", y,
		           tag);
		PrintNet(puffer);
	}
	if (x + w > 719) {
		TAP_SPrint(puffer, "TAP_Osd_FillBox_Chk Warning: x(%d) + w(%d) out of range @ %s\n",
		           x, w, tag);
		PrintNet(puffer);
	}
	if (y + h > 575) {
		TAP_SPrint(puffer, "TAP_Osd_FillBox_Chk Warning: y(%d) + h(%d) out of range @ %s\n",
		           y, h, tag);
		PrintNet(puffer);
	}
	result = TAP_Osd_FillBox(region, x, y, w, h, color);
	if (result != 0) {
		TAP_SPrint(puffer,
		           "TAP_Osd_FillBox_Chk Warning: TAP_Osd_FillBox() returned %d @ %s\n",
		           result, tag);
		PrintNet(puffer);
	}
	return result;
}
