#include "wyvex.h"

/* A selector is 1 byte, 2 for 0x1F and 3 for 0x10. A NUL inside it ends the
 * text there: nothing behind a NUL may be read, since the text's block can end
 * with it. */
const char *SkipCharTableBytes(const char *text)
{
	byte first;

	if (!text)
		return NULL;
	first = (byte)text[0];
	if (first == 0 || first >= 0x20)
		return text;
	if (first == 0x10)
		return !text[1] ? text + 1 : text[2] ? text + 3 : text + 2;
	if (first == 0x1F)
		return text[1] ? text + 2 : text + 1;
	return text + 1;
}
