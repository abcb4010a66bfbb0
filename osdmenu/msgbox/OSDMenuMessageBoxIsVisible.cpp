#include "wyvex_private.h"

int OSDMenuMessageBoxIsVisible(void)
{
	return MessageBoxOSDRgn != 0;
}
