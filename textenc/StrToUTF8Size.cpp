#include <string.h>

#include "wyvex.h"

/* Three bytes for each byte of the selector and of the text behind it, and the
 * NUL. */
dword StrToUTF8Size(const char *source)
{
	const char *body;

	if (!source)
		return 1;
	body = SkipCharTableBytes(source);
	return 3 * ((dword)(body - source) + (dword)strlen(body)) + 1;
}
