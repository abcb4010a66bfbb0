/*
 * Releases the INI text; the cleared pointer makes a second close free nothing.
 */
#include "wyvex_private.h"

void INICloseFile(void)
{
	if (INIBuffer)
		TAP_MemFree(INIBuffer);
	INIBuffer = NULL;
	BufferSize = 0;
	INIBufferPartial = 0;
}
