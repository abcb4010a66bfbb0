#include "wyvex.h"

int OSDMenuMessageBoxIsVisible(void)
{
	return MessageBoxOSDRgn != 0;
}
