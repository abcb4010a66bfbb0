#include "wyvex_private.h"

/* A selector is 1 byte, 2 for 0x1F and 3 for 0x10. The selector 0x10 0x00 nn
 * holds a NUL of its own as its second byte, so a text that starts with 0x10
 * always has its three selector bytes to read; a NUL as the table byte (the
 * third of 0x10, the second of 0x1F) ends the text inside its selector. */
const char *SkipCharTableBytes(const char *text)
{
	byte first;

	if (!text)
		return NULL;
	first = (byte)text[0];
	if (first == 0 || first >= 0x20)
		return text;
	if (first == 0x10)
		return text[2] ? text + 3 : text + 2;
	if (first == 0x1F)
		return text[1] ? text + 2 : text + 1;
	return text + 1;
}
