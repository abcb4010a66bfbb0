#include <string.h>

#include "wyvex.h"

static void Put32(char *at, dword value)
{
	int i;

	for (i = 0; i < 4; i++)
		at[i] = (char)(value >> (8 * i));
}

/* The INI_JOURNAL_TRAILER bytes that end the journal of a text. */
void INIJournalTrailer(char *trailer, const char *text, dword length)
{
	memcpy(trailer, INI_JOURNAL_MAGIC, 8);
	Put32(trailer + 8, length);
	Put32(trailer + 12, INIChecksum(text, length));
}
