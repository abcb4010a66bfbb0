/*
 * Reports whether a text holds 8-bit characters, UTF-8 characters, both or neither, starting
 * behind any leading selector bytes.
 */
#include "wyvex_private.h"

void GetStringEncoding(const char *text, int *hasAnsiChars, int *hasUTFChars)
{
	int ansi = 0;
	int utf = 0;
	const char *p;
	byte n;

	if (text && text[0]) {
		for (p = SkipCharTableBytes(text); *p; p += n) {
			if (isUTF8Char(p, &n))
				utf = 1;
			else if ((byte)*p >= 0xA0)
				ansi = 1;
		}
	}
	if (hasAnsiChars)
		*hasAnsiChars = ansi;
	if (hasUTFChars)
		*hasUTFChars = utf;
}
