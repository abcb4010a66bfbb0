/*
 * Marks the record of what was painted as no longer valid.
 */
#include "wyvex_private.h"

void OSDMenuInvalidate(void)
{
	OSDMenuPainted.valid = 0;
}
