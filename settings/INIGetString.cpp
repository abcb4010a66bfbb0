#include <string.h>

#include "wyvex.h"

#define INI_KEY_MAX 78

/* The key cut to 78 characters with "=" appended: the text searched for. */
static dword MakeSearchText(char *search, const char *key)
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

int INIGetString(const char *key, char *value, const char *defaultValue, dword maxLength)
{
	char search[INI_KEY_MAX + 2];
	char *start, *end;
	dword n, limit, length;

	if (!key || !value || !defaultValue || maxLength == 0)
		return 0;
	n = MakeSearchText(search, key);
	limit = maxLength > 0xFFFFFFFFu - n ? 0xFFFFFFFFu : n + maxLength;
	INIFindStartEnd(search, &start, &end, limit);

	if (start && end && end >= start + n) {
		length = (dword)(end - (start + n)) + 1;
		if (length > maxLength)
			length = maxLength;
		memcpy(value, start + n, length);
		value[length] = '\0';
		return 1;
	}
	for (length = 0; length < maxLength - 1 && defaultValue[length]; length++)
		;
	memmove(value, defaultValue, length);
	value[length] = '\0';
	return 1;
}
