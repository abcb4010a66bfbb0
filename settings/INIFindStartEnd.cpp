#include <string.h>

#include "wyvex_private.h"

/* A "#" or ";" written directly before the key disables the setting. */
static int IsDisabled(const char *match)
{
	return match > INIBuffer && (match[-1] == '#' || match[-1] == ';');
}

static char *LastValueChar(char *match)
{
	char *p = match;

	while (*p && *p != '\r' && *p != '\n')
		p++;
	return *p ? p - 1 : NULL;
}

void INIFindStartEnd(const char *searchFor, char **start, char **end, dword maxLength)
{
	char *match;

	if (!start || !end)
		return;
	*start = NULL;
	*end = NULL;
	if (!INIBuffer || !searchFor)
		return;

	match = stricstr(INIBuffer, searchFor);
	while (match && IsDisabled(match))
		match = stricstr(match + 1, searchFor);
	if (!match)
		return;

	*start = match;
	/* The line end is looked for behind what matched (the search text less
	 * the selector the search steps over): a key that holds a CR or LF
	 * would otherwise end its value before it starts, and the limit below
	 * and INISetString would then reach past the buffer. */
	*end = LastValueChar(match + strlen(SkipCharTableBytes(searchFor)));
	if (!*end)
		return;
	/* Distances, not pointer sums: a limit near 4 GiB must not wrap. */
	if (maxLength == 0)
		*end = NULL;
	else if ((dword)(*end - match) >= maxLength)
		*end = match + (maxLength - 1);
}
