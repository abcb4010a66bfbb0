#include "wyvex_private.h"

#define CONT(c) (((byte)(c)&0xC0) == 0x80)

/* Each test stops at the first byte that is not a continuation byte; a NUL
 * never is one, so nothing past the end of the string is read. */
int isUTF8Char(const char *p, byte *length)
{
	byte lead;
	byte n = 1;

	if (p) {
		lead = (byte)p[0];
		if ((lead & 0xE0) == 0xC0 && CONT(p[1]))
			n = 2;
		else if ((lead & 0xF0) == 0xE0 && CONT(p[1]) && CONT(p[2]))
			n = 3;
		else if ((lead & 0xF8) == 0xF0 && CONT(p[1]) && CONT(p[2]) && CONT(p[3]))
			n = 4;
	}
	if (length)
		*length = n;
	return n > 1;
}
