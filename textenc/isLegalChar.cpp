#include "wyvex_private.h"

/* No valid multi-byte sequence starts with a byte below 0xC0, so the first
 * byte alone decides. */
int isLegalChar(const char *p)
{
	byte c;

	if (!p)
		return 0;
	c = (byte)*p;
	if (c < 0x20 && c != 0x0A)
		return 0;
	if (c == 0x7F || (c >= 0x81 && c <= 0x89) || (c >= 0x8B && c <= 0x90) ||
	    (c >= 0x93 && c <= 0x9F))
		return 0;
	if (c == 0x0A || c == 0x8A)
		return 0;
	return 1;
}
