#include "wyvex.h"

/* A selector is 1 byte, 2 for 0x1F and 3 for 0x10. A NUL where the text could
 * end (the second byte of 0x1F, the third of 0x10; the second byte of 0x10 is
 * normally 0) ends the selector early, so that no caller reads past the end. */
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
