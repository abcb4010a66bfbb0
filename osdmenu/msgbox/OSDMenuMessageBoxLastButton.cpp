#include "wyvex.h"

int OSDMenuMessageBoxLastButton(void)
{
	return MessageBox.currentButton;
}
