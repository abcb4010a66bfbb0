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
	for (t = 0; t < width / OSD_CURSOR_TILE; t++)
		TAP_Osd_Copy(OSDMenuSelectionBarRgn, OSDRgn, 0, 0, OSD_CURSOR_TILE,
		             OSD_CURSOR_HEIGHT, x + OSD_CURSOR_TILE * t, y, 0);
	if (width % OSD_CURSOR_TILE)
		TAP_Osd_Copy(OSDMenuSelectionBarRgn, OSDRgn, 0, 0, width % OSD_CURSOR_TILE,
		             OSD_CURSOR_HEIGHT, x + OSD_CURSOR_TILE * (width / OSD_CURSOR_TILE), y,
		             0);
}
