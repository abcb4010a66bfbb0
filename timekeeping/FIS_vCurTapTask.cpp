#include "wyvex_private.h"

void *CurTapTaskAddress = NULL;

void *FIS_vCurTapTask(void)
{
	if (!CurTapTaskAddress)
		CurTapTaskAddress = TryResolve(FW_SYM_CUR_TAP_TASK);
	return CurTapTaskAddress;
}
