#include "wyvex_private.h"

int OSDMenuMessageBoxLastButton(void)
{
	return MessageBox.currentButton;
}
