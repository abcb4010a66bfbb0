#include <string.h>

#include "wyvex_private.h"

/* The Latin-1 capitals keep their byte positions in the small-letter tables;
 * ASCII letters are lowered as the C locale lowers them. */
static void LowerSingle(char *p)
{
	const char *hit = (const char *)memchr(AnsiUpper, *p, sizeof(AnsiUpper) - 1);

	if (hit)
		*p = AnsiLower[hit - AnsiUpper];
	else if (*p >= 'A' && *p <= 'Z')
		*p += 'a' - 'A';
}

/* Only two-byte letters are in the UTF-8 tables, one every two bytes. */
static void LowerMulti(char *p, byte n)
{
	size_t i;

	if (n != 2)
		return;
	for (i = 0; UTF8Upper[i]; i += 2) {
		if (UTF8Upper[i] == p[0] && UTF8Upper[i + 1] == p[1]) {
			p[0] = UTF8Lower[i];
			p[1] = UTF8Lower[i + 1];
			return;
		}
	}
}

void LowerCase(char *text)
{
	byte n;

	if (!text)
		return;
	for (; *text; text += n) {
		if (isUTF8Char(text, &n))
			LowerMulti(text, n);
		else
			LowerSingle(text);
	}
}
