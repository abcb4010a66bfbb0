#include "wyvex_private.h"

word OSDMenuSelectionBarRgn = 0;
int32_t OSDMenuLastCursor = 2;

/* The bar image is unpacked once into a hidden region and then copied tile
 * by tile for every row it marks. */
static void makeBar(void)
{
	const TapImage *bar = &_SelectionBar_Blue_100x34_Gd;

	if (OSDMenuSelectionBarRgn)
		TAP_Osd_Delete(OSDMenuSelectionBarRgn);
	OSDMenuSelectionBarRgn = TAP_Osd_Create(0, 0, bar->width, bar->height, 0, OSD_FLAG_HIDDEN);
	TAP_Osd_PutGd(OSDMenuSelectionBarRgn, 0, 0, bar, 0);
	OSDMenuLastCursor = 0;
}

void OSDMenuDrawCursor(dword x, dword y, dword width)
{
	dword t;

	if (OSDMenuLastCursor != 0)
		makeBar();
	for (t = 0; t < width / 100; t++)
		TAP_Osd_Copy(OSDMenuSelectionBarRgn, OSDRgn, 0, 0, 100, 34, x + 100 * t, y, 0);
	if (width % 100)
		TAP_Osd_Copy(OSDMenuSelectionBarRgn, OSDRgn, 0, 0, width % 100, 34,
		             x + 100 * (width / 100), y, 0);
}
