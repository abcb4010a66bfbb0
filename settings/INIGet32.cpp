/*
 * Reads four bytes, lowest first, at any alignment: 01 02 00 00 gives 513.
 */
#include "wyvex_private.h"

dword INIGet32(const char *at)
{
	const byte *b = (const byte *)at;

	return b[0] | b[1] << 8 | b[2] << 16 | (dword)b[3] << 24;
}
