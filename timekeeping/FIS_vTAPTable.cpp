#include "wyvex.h"

static void *TAPTableAddress;

void *FIS_vTAPTable(void)
{
	if (!TAPTableAddress)
		TAPTableAddress = TryResolve(FW_SYM_TAP_TASK);
	return TAPTableAddress;
}
