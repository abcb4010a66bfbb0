/*
 * Filters a name in place, keeping the characters isLegalChar accepts, so it never grows.
 */
#include <string.h>

#include "wyvex_private.h"

int MakeValidFileName(char *text)
{
	const char *r = text;
	char *w = text;
	byte n;

	if (!text)
		return 0;
	while (*r) {
		if (isLegalChar(r)) {
			isUTF8Char(r, &n);
			memmove(w, r, n);
			w += n;
			r += n;
		} else {
			r++;
		}
	}
	*w = 0;
	return 1;
}
