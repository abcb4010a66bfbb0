#include <string.h>

#include "wyvex_private.h"

word MessageBoxOSDRgn = 0;
dword *InfoBoxSaveArea = 0;
int32_t InfoBoxSaveAreaX = 0, InfoBoxSaveAreaY = 0;

/* A box whose region could not be made is not shown at all: it leaves the
 * screen to the receiver and nothing to restore. */
static int openBox(void)
{
	int w = _InfoBox_Gd.width, h = _InfoBox_Gd.height;
	int x = (720 - w) >> 1, y = (576 - h) >> 1;
	int region;

	if (OSDRgn) {
		InfoBoxSaveAreaX = x;
		InfoBoxSaveAreaY = y;
		InfoBoxSaveArea = (dword *)TAP_Osd_SaveBox(OSDRgn, x, y, w, h);
	}
	region = TAP_Osd_Create(x, y, w, h, 0, 0);
	if (region <= 0 || region > 0xFFFF) {
		if (InfoBoxSaveArea)
			TAP_MemFree(InfoBoxSaveArea);
		InfoBoxSaveArea = 0;
		return 0;
	}
	MessageBoxOSDRgn = (word)region;
	TAP_ExitNormal();
	return 1;
}

/* Every CR and every LF ends a line; the remainder after the last one is the
 * last line unless it is empty. A text of 255 bytes has at most 255 lines. */
static int splitLines(char *text, char **lines)
{
	char *p = text, *brk;
	int n = 0;

	while (*p) {
		brk = strpbrk(p, "\r\n");
		lines[n++] = p;
		if (!brk)
			break;
		*brk = '\0';
		p = brk + 1;
	}
	return n;
}

static void drawButton(word rgn, int k, int spacing, dword fill, dword textColor, int selected)
{
	const TapImage *highlight = &_MessageBoxSelectedButtonBackground_Gd;
	int left = spacing * (k + 1) - highlight->width / 2;

	if (selected)
		TAP_Osd_PutGd(rgn, left, 120, highlight, 0);
	else
		TAP_Osd_FillBox(rgn, left, 120, highlight->width, highlight->height, fill);
	OSDMenuPutS(rgn, left, 124, left + highlight->width, MessageBox.buttonText[k], textColor,
	            14, 0, 1);
}

void OSDMenuMessageBoxShow(void)
{
	char work[256];
	char *lines[256];
	int n, j, k, spacing;
	word rgn;

	if (MessageBox.buttonCount == 0)
		return;
	if (!MessageBoxOSDRgn && !openBox())
		return;
	rgn = MessageBoxOSDRgn;

	TAP_Osd_PutGd(rgn, 0, 0, &_InfoBox_Gd, 0);
	OSDMenuPutS(rgn, 0, 10, 380, MessageBox.title, 0xFFE89211, 14, 0, 1);

	strncpyUC(work, MessageBox.text, sizeof(work) - 1);
	work[sizeof(work) - 1] = '\0';
	n = splitLines(work, lines);
	for (j = 0; j < n; j++)
		OSDMenuPutS(rgn, 0, 77 - 10 * n + 20 * j, 380, lines[j], 0xFFC0C0C0, 14, 0, 1);

	spacing = _InfoBox_Gd.width / (MessageBox.buttonCount + 1);
	for (k = 0; k < (int)MessageBox.buttonCount; k++)
		if (k != MessageBox.currentButton)
			drawButton(rgn, k, spacing, 0xFF242424, 0xFFE6E6FA, 0);
	/* An answer outside the buttons has nothing to highlight. */
	if (MessageBox.currentButton >= 0 &&
	    (dword)MessageBox.currentButton < MessageBox.buttonCount)
		drawButton(rgn, MessageBox.currentButton, spacing, 0, 0xFF282828, 1);

	TAP_Osd_Sync();
}
