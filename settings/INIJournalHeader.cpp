/*
 * Builds the header by which a journal is later proved whole.
 */
#include <string.h>

#include "wyvex_private.h"

static void Put32(char *at, dword value)
{
	int i;

	for (i = 0; i < 4; i++)
		at[i] = (char)(value >> (8 * i));
}

void INIJournalHeader(char *header, const char *text, dword length, dword time)
{
	memcpy(header, INI_JOURNAL_WHOLE, INI_JOURNAL_MAGIC_LENGTH);
	Put32(header + INI_JOURNAL_LENGTH_AT, length);
	Put32(header + INI_JOURNAL_TIME_AT, time);
	// The sum runs over the fields before it, then the text, so it must come last.
	Put32(header + INI_JOURNAL_CRC_AT,
	      INIChecksum(INIChecksum(0, header, INI_JOURNAL_CRC_AT), text, length));
}
