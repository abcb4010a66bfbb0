#include <string.h>

#include "wyvex_private.h"

/* The selector 0x10 0x00 nn holds a zero byte, so strlen of such a text stops
 * inside its selector while StrToUTF8 goes on behind it: the room a
 * conversion needs must be counted from the text after the selector. */
dword StrToUTF8Size(const char *source)
{
	const char *body;

	if (!source)
		return 1;
	body = SkipCharTableBytes(source);
	return 3 * ((dword)(body - source) + (dword)strlen(body)) + 1;
}
