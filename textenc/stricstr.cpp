#include "wyvex.h"

static char AsciiUpper(char c)
{
	return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c;
}

static char AsciiLower(char c)
{
	return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

/* Does text start with search, ignoring ASCII case? */
static int StartsWithNoCase(const char *text, const char *search)
{
	for (; *search; text++, search++)
		if (AsciiLower(*text) != AsciiLower(*search))
			return 0;
	return 1;
}

static const char *FindEither(const char *text, char a, char b)
{
	for (; *text; text++)
		if (*text == a || *text == b)
			return text;
	return NULL;
}

char *stricstr(const char *text, const char *search)
{
	char upper, lower;
	byte n;

	if (!text || !search)
		return NULL;
	text = SkipCharTableBytes(text);
	search = SkipCharTableBytes(search);
	if (!*search)
		return NULL;
	upper = AsciiUpper(*search);
	lower = AsciiLower(*search);
	for (; (text = FindEither(text, upper, lower)); text += n) {
		if (StartsWithNoCase(text + 1, search + 1))
			return (char *)text;
		isUTF8Char(text, &n);
	}
	return NULL;
}
