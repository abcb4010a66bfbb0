/*
 * Finds a key's value in the open INI text, or falls back to the default.
 */
#include <string.h>

#include "wyvex_private.h"

int INIGetString(const char *key, char *value, const char *defaultValue, dword maxLength)
{
	char search[INI_KEY_MAX + 2];
	char *start, *end;
	dword n, limit, length;

	if (!key || !value || !defaultValue || maxLength == 0)
		return 0;
	n = INIMakeSearchText(search, key);
	// Capped, since a wrapped sum would cut the value short.
	limit = maxLength > 0xFFFFFFFFu - n ? 0xFFFFFFFFu : n + maxLength;
	INIFindStartEnd(search, &start, &end, limit);

	// For "key=" the end falls on the "=", one before start + n, so the default is used.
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
