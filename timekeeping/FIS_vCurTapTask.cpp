#include "wyvex.h"

static void *CurTapTaskAddress;

void *FIS_vCurTapTask(void)
{
	if (!CurTapTaskAddress)
		CurTapTaskAddress = TryResolve(FW_SYM_CUR_TAP_TASK);
	return CurTapTaskAddress;
}
