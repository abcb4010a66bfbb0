#include "wyvex_private.h"

/* The entry goes even when the change back fails. */
int HDD_TAP_PopDir(void)
{
	const char *path;

	if (TAPDirStackDepth < 0)
		return 0;
	path = TAPDirStack[TAPDirStackDepth];
	TAPDirStackDepth--;
	return HDD_ChangeDir(path);
}
