#include "wyvex_private.h"

int TAP_Osd_Copy_Chk(const char *tag, word source, word target, dword x, dword y, dword w, dword h,
                     dword targetX, dword targetY, int sprite)
{
	dword sourceW = GetOSDRegionWidth(source);
	dword sourceH = GetOSDRegionHeight(source);
	dword targetW = GetOSDRegionWidth(target);
	dword targetH = GetOSDRegionHeight(target);
	int result;

	if (x >= sourceW) {
		TAP_SPrint(puffer, "TAP_Osd_Copy_Chk Warning: srcX(%d) >= srcRgnW(%d) @ %s\n", x,
		           sourceW, tag);
		PrintNet(puffer);
	}
	if (y >= sourceH) {
		TAP_SPrint(puffer, "TAP_Osd_Copy_Chk Warning: srcY(%d) >= srcRgnH(%d) @ %s\n", y,
		           sourceH, tag);
		PrintNet(puffer);
	}
	if (x + w > sourceW) {
		TAP_SPrint(puffer,
		           "TAP_Osd_Copy_Chk Warning: (srcX(%d) + w(%d)) > srcRgnW(%d) @ %s\n", x,
		           w, sourceW, tag);
		PrintNet(puffer);
	}
	if (y + h > sourceH) {
		TAP_SPrint(puffer,
		           "TAP_Osd_Copy_Chk Warning: (srcY(%d) + h(%d)) > srcRgnH(%d) @ %s\n", y,
		           h, sourceH, tag);
		PrintNet(puffer);
	}
	if (targetX >= targetW) {
		TAP_SPrint(puffer, "TAP_Osd_Copy_Chk Warning: dstX(%d) >= dstRgnW(%d) @ %s\n",
		           targetX, targetW, tag);
		PrintNet(puffer);
	}
	if (targetY >= targetH) {
		TAP_SPrint(puffer, "TAP_Osd_Copy_Chk Warning: dstY(%d) >= dstRgnH(%d) @ %s\n",
		           targetY, targetH, tag);
		PrintNet(puffer);
	}
	if (targetX + w > targetW) {
		TAP_SPrint(puffer,
		           "TAP_Osd_Copy_Chk Warning: (dstX(%d) + w(%d)) > dstRgnW(%d) @ %s\n",
		           targetX, w, targetW, tag);
		PrintNet(puffer);
	}
	if (targetY + h > targetH) {
		TAP_SPrint(puffer,
		           "TAP_Osd_Copy_Chk Warning: (dstY(%d) + h(%d)) > dstRgnH(%d) @ %s\n",
		           targetY, h, targetH, tag);
		PrintNet(puffer);
	}
	result = TAP_Osd_Copy(source, target, x, y, w, h, targetX, targetY, sprite);
	if (result != 0) {
		TAP_SPrint(puffer, "TAP_Osd_Copy_Chk Warning: TAP_Osd_Copy() returned %d @ %s\n",
		           result, tag);
		PrintNet(puffer);
	}
	return result;
}
