#include "wyvex_private.h"

int TAP_Osd_Create_Chk(const char *tag, dword x, dword y, dword w, dword h, byte lutIdx,
                       dword flags)
{
	int region;

	if (x > 719) {
		TAP_SPrint(puffer, "TAP_Osd_Create_Chk Warning: x(%d) out of range @ %s\n", x, tag);
		PrintNet(puffer);
	}
	if (y > 575) {
		TAP_SPrint(puffer, "TAP_Osd_Create_Chk Warning: y(%d) out of range @ %s\n", y, tag);
		PrintNet(puffer);
	}
	if (x + w > 719) {
		TAP_SPrint(puffer, "TAP_Osd_Create_Chk Warning: x(%d) + w(%d) out of range @ %s\n",
		           x, w, tag);
		PrintNet(puffer);
	}
	if (y + h > 575) {
		TAP_SPrint(puffer, "TAP_Osd_Create_Chk Warning: y(%d) + h(%d) out of range @ %s\n",
		           y, h, tag);
		PrintNet(puffer);
	}
	region = TAP_Osd_Create(x, y, w, h, lutIdx, flags);
	if (region < 128) {
		TAP_SPrint(puffer,
		           "TAP_Osd_Create_Chk Warning: TAP_Osd_Create() returned %d @ %s\n",
		           region, tag);
		PrintNet(puffer);
	}
	return region;
}
