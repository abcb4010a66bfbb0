#include "wyvex_private.h"

void FMUC_FreeMemory(const char *tag, void *block)
{
	TAP_MemFree(block);
}
