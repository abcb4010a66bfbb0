#include "wyvex_private.h"

#define MESSAGE_MARGIN 20
#define MESSAGE_LINE 26
#define MESSAGE_FRAME (MESSAGE_MARGIN / 4)
#define MESSAGE_FONT 2

dword wyv_rgn;

/* The window is composed in a hidden region and copied to the visible one in
 * one step, so the user never sees it half drawn. */
void ShowMessageWindow(const char **lines, dword frameColor, dword titleColor, dword textColor,
                       dword backgroundColor, dword delay)
{
	dword width, height, x, y, k;
	word hidden;

	if (!lines || !lines[0])
		return;
	width = TAP_Osd_GetW(lines[0], 0, MESSAGE_FONT) + MESSAGE_MARGIN;
	height = MESSAGE_LINE + 10;
	for (k = 1; lines[k]; k++) {
		dword lineWidth = TAP_Osd_GetW(lines[k], 0, MESSAGE_FONT) + MESSAGE_MARGIN;

		height += MESSAGE_LINE;
		if (lineWidth > width)
			width = lineWidth;
	}
	if (width > 720) {
		width = 720;
		x = 0;
	} else {
		x = (720 - width) / 2;
	}
	y = (576 - height) / 2;

	hidden = TAP_Osd_Create_Chk("ShowMessageWindow A", x, y, width, height, 0, OSD_FLAG_HIDDEN);
	TAP_Osd_FillBox_Chk("ShowMessageWindow A", hidden, 0, 0, width, height, frameColor);
	TAP_Osd_FillBox_Chk("ShowMessageWindow B", hidden, MESSAGE_FRAME, MESSAGE_FRAME,
	                    width - 2 * MESSAGE_FRAME, height - 2 * MESSAGE_FRAME, backgroundColor);
	TAP_Osd_PutS(hidden, MESSAGE_FRAME, 5, width - MESSAGE_FRAME, lines[0], titleColor,
	             backgroundColor, 0, MESSAGE_FONT, 0, 1);
	for (k = 1; lines[k]; k++)
		TAP_Osd_PutS(hidden, 5, 5 + k * MESSAGE_LINE, width - 5, lines[k], textColor,
		             backgroundColor, 0, MESSAGE_FONT, 0, 1);

	wyv_rgn = TAP_Osd_Create_Chk("ShowMessageWindow B", x, y, width, height, 0, 0);
	TAP_Osd_Copy_Chk("ShowMessageWindow A", hidden, wyv_rgn, 0, 0, width, height, 0, 0, 0);
	TAP_Osd_Delete(hidden);
	TAP_Osd_Sync();

	TAP_Delay(delay);
	EndMessageWin();
}
