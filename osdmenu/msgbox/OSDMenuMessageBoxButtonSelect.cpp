#include "wyvex_private.h"

void OSDMenuMessageBoxButtonSelect(dword index)
{
	if (index >= MessageBox.buttonCount)
		return;
	MessageBox.currentButton = index;
	if (MessageBoxOSDRgn)
		OSDMenuMessageBoxShow();
}
