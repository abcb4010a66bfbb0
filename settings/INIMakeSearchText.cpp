#include "wyvex_private.h"

/* The key cut to INI_KEY_MAX characters with "=" appended: the text a get or
 * a set searches for. search holds INI_KEY_MAX + 2 bytes. */
dword INIMakeSearchText(char *search, const char *key)
{
	dword n = 0;

	while (n < INI_KEY_MAX && key[n]) {
		search[n] = key[n];
		n++;
	}
	search[n++] = '=';
	search[n] = '\0';
	return n;
}
