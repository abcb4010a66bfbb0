/*
 * Allocates through TAP_MemAlloc and reports a failed request on the console under the caller's
 * tag.
 */
#include <stdio.h>

#include "wyvex_private.h"

static void FormatWarning(const char *format, ...)
{
	va_list args;

	va_start(args, format);
	vsnprintf(puffer, sizeof(puffer), format, args);
	va_end(args);
}

void *TAP_MemAlloc_Chk(const char *tag, dword size)
{
	void *block;

	block = TAP_MemAlloc(size);
	// Without a tag the failure goes unreported; the caller still gets NULL.
	if (!block && tag) {
		FormatWarning(
		        "TAP_MemAlloc_Chk Warning: TAP_MemAlloc(%d) returned NULL pointer @ %s\n",
		        (int)size, tag);
		PrintNet(puffer);
	}
	return block;
}
