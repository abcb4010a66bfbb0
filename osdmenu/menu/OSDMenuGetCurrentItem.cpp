/*
 * Returns the current level's cursor index as stored, unchecked against itemCount.
 */
#include "wyvex_private.h"

int OSDMenuGetCurrentItem(void)
{
	return Menu[CurrentMenuLevel].currentItem;
}
