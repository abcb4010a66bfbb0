#include "wyvex_private.h"

/* The mark is the slot the push saved into: its pop finds its own entry
 * there, whatever was pushed or popped in between. */
int32_t HDD_TAP_PushDirMark(void)
{
	return HDD_TAP_PushDir() ? TAPDirStackDepth : -1;
}
