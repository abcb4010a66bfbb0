#include "wyvex_private.h"

void **TimeInfoAddress = NULL;

/* The firmware variable holds a pointer to its time-setting block; the block
 * may move, so the variable is read at every call. */
void *FIS_vFlashBlockTimeInfo(void)
{
	if (!TimeInfoAddress)
		TimeInfoAddress = (void **)TryResolve(FW_SYM_TIME_INFO);
	return TimeInfoAddress ? *TimeInfoAddress : NULL;
}
