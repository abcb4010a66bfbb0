#include "wyvex_private.h"

/* A push that saved nothing (stack full, folder unknown or too long) leaves
 * nothing to undo: taking the top entry then would take the caller's, and
 * the caller's own pop one further. Entries an inner bracket left above the
 * mark go with it, so the stack is as it was before the push. The entry goes
 * even when the change back fails. */
int HDD_TAP_PopDirMark(int32_t mark)
{
	if (mark < 0 || mark > TAPDirStackDepth)
		return 0;
	TAPDirStackDepth = mark - 1;
	return HDD_ChangeDir(TAPDirStack[mark]);
}
