/*
 * Pushes the current folder; a depth of -1 is empty, and a failed push restores the depth.
 */
#include "wyvex_private.h"

char TAPDirStack[TAPDIR_DEPTH][TAPDIR_SLOT];
int32_t TAPDirStackDepth = -1;

int HDD_TAP_PushDir(void)
{
	TAPDirStackDepth++;
	if (TAPDirStackDepth < TAPDIR_DEPTH &&
	    HDD_TAP_GetCurrentDir(TAPDirStack[TAPDirStackDepth]) == 0)
		return 1;
	TAPDirStackDepth--;
	return 0;
}
