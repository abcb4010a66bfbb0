#include "wyvex_private.h"

void *TAPTableAddress = NULL;

void *FIS_vTAPTable(void)
{
	if (!TAPTableAddress)
		TAPTableAddress = TryResolve(FW_SYM_TAP_TASK);
	return TAPTableAddress;
}
