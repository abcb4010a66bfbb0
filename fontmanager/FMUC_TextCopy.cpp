#include <string.h>

#include "wyvex_private.h"

static char *utf8Copy(const char *text)
{
	dword length = strlen(text);
	int hasAnsiChars, hasUTFChars;
	char *copy;

	GetStringEncoding(text, &hasAnsiChars, &hasUTFChars);
	if (hasAnsiChars && !hasUTFChars) {
		/* Counted behind a selector that holds a zero byte. */
		length = (StrToUTF8Size(text) - 1) / 3;
		copy = (char *)TAP_MemAlloc(4 * length + 20);
		if (copy)
			StrToUTF8(text, copy, 9);
	} else {
		/* The selector is no part of what is drawn, and strlen of the
		 * whole text would stop at the NUL of 0x10 0x00 nn. */
		text = SkipCharTableBytes(text);
		length = strlen(text);
		copy = (char *)TAP_MemAlloc(length + 20);
		if (copy) {
			strncpy(copy, text, length + 20);
			copy[length + 19] = 0;
		}
	}
	return copy;
}

char *FMUC_TextCopy(const char *text)
{
	char *copy = utf8Copy(text);

	if (copy)
		MakeValidFileName(copy);
	return copy;
}
