#include "wyvex_private.h"

/* While the message box is shown it takes every key. */
static int messageBoxKey(dword key)
{
	switch (key) {
	case RKEY_Left:
		if (MessageBox.currentButton != 0) {
			MessageBox.currentButton--;
			OSDMenuMessageBoxShow();
		}
		break;
	case RKEY_Right:
		if ((dword)MessageBox.currentButton < MessageBox.buttonCount - 1) {
			MessageBox.currentButton++;
			OSDMenuMessageBoxShow();
		}
		break;
	case RKEY_Ok:
		OSDMenuMessageBoxDestroy();
		break;
	case RKEY_Exit:
		OSDMenuMessageBoxDestroy();
		MessageBox.currentButton = -1;
		break;
	}
	return 1;
}

/* The menu takes the cursor and page keys; Left and Right belong to the
 * application once an item carries value arrows. */
static int menuKey(dword key)
{
	int valueArrows = Menu[CurrentMenuLevel].hasValueArrows;

	switch (key) {
	case RKEY_Up:
		OSDMenuScrollUp();
		break;
	case RKEY_Down:
		OSDMenuScrollDown();
		break;
	case RKEY_Left:
		if (valueArrows)
			return 0;
		OSDMenuScrollPageUp();
		break;
	case RKEY_Right:
		if (valueArrows)
			return 0;
		OSDMenuScrollPageDown();
		break;
	case RKEY_PageUp:
	case RKEY_VolUp:
		OSDMenuScrollPageUp();
		break;
	case RKEY_PageDown:
	case RKEY_VolDown:
		OSDMenuScrollPageDown();
		break;
	default:
		return 0;
	}
	OSDMenuUpdate(0);
	return 1;
}

int OSDMenuEvent(word *event, dword *param1, dword *param2)
{
	int used;

	if (!event || !param1)
		return 0;
	if (MessageBoxOSDRgn) {
		if (*event != EVT_KEY)
			return 0;
		used = messageBoxKey(*param1);
	} else if (OSDRgn) {
		if (*event != EVT_KEY)
			return 0;
		used = menuKey(*param1);
	} else {
		return 0;
	}
	if (used)
		*param1 = 0;
	return used;
}
