#include "wyvex.h"

int OSDMenuGetCurrentItem(void)
{
	return Menu[CurrentMenuLevel].currentItem;
}
