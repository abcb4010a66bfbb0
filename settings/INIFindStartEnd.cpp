#include "wyvex.h"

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
	*end = LastValueChar(match);
	if (!*end)
		return;
	/* Distances, not pointer sums: a limit near 4 GiB must not wrap. */
	if (maxLength == 0)
		*end = NULL;
	else if ((dword)(*end - match) >= maxLength)
		*end = match + (maxLength - 1);
}
