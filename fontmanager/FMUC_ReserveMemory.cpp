/*
 * Passes the size to TAP_MemAlloc and returns its result unchanged.
 */
#include "wyvex_private.h"

void *FMUC_ReserveMemory(const char *tag, dword size)
{
	return TAP_MemAlloc(size);
}
