#include <string.h>

#include "wyvex_private.h"

/* The texts a save writes end at their NUL: one inside is a torn or garbled
 * journal, and reading it as text would lose what follows. */
static int Proves(const char *text, dword length, dword crc, dword expect)
{
	return !memchr(text, 0, length) && INIChecksum(crc, text, length) == expect;
}

/* This build's journal: the mark is taken out of the sum, so that marking a
 * journal leaves it whole. */
static int JudgeHeader(const char *bytes, dword total, dword *at, dword *length, dword *time)
{
	char fields[INI_JOURNAL_CRC_AT];
	dword n;

	if (total < INI_JOURNAL_HEADER)
		return INIJOURNAL_Spent;
	n = INIGet32(bytes + INI_JOURNAL_LENGTH_AT);
	memcpy(fields, bytes, sizeof(fields));
	memcpy(fields, INI_JOURNAL_WHOLE, INI_JOURNAL_MAGIC_LENGTH);
	if (n != total - INI_JOURNAL_HEADER ||
	    !Proves(bytes + INI_JOURNAL_HEADER, n, INIChecksum(0, fields, sizeof(fields)),
	            INIGet32(bytes + INI_JOURNAL_CRC_AT)))
		return INIJOURNAL_Spent;
	*at = INI_JOURNAL_HEADER;
	*length = n;
	*time = INIGet32(bytes + INI_JOURNAL_TIME_AT);
	return bytes[INI_JOURNAL_MARK_LENGTH] == INI_JOURNAL_MARKED[INI_JOURNAL_MARK_LENGTH]
	               ? INIJOURNAL_Marked
	               : INIJOURNAL_Whole;
}

/* The build before: a 16-byte header without the time, and no mark. */
static int JudgeBuiltHeader(const char *bytes, dword total, dword *at, dword *length)
{
	dword n;

	if (total < INI_JOURNAL_BUILT_HEADER)
		return INIJOURNAL_Spent;
	n = INIGet32(bytes + INI_JOURNAL_LENGTH_AT);
	if (n != total - INI_JOURNAL_BUILT_HEADER ||
	    !Proves(bytes + INI_JOURNAL_BUILT_HEADER, n, INIChecksum(0, bytes, 12),
	            INIGet32(bytes + 12)))
		return INIJOURNAL_Spent;
	*at = INI_JOURNAL_BUILT_HEADER;
	*length = n;
	return INIJOURNAL_Marked;
}

/* The build before that: the text first, then the trailer. Only a whole one
 * can be told from a file of someone else's. */
static int JudgeTrailer(const char *bytes, dword total, dword *at, dword *length)
{
	const char *trailer = bytes + total - INI_JOURNAL_TRAILER;
	dword n = total - INI_JOURNAL_TRAILER;

	if (total < INI_JOURNAL_TRAILER || memcmp(trailer, INI_JOURNAL_MARK, 8) != 0 ||
	    INIGet32(trailer + 8) != n || !Proves(bytes, n, 0, INIGet32(trailer + 12)))
		return INIJOURNAL_NotOurs;
	*at = 0;
	*length = n;
	return INIJOURNAL_Marked;
}

/* The first bytes tell ours from anyone else's: even a journal torn after
 * its first write starts with the mark. An empty file is what a save cut
 * right after creating its journal leaves; it holds nothing of anyone's. */
int INIJournalText(const char *bytes, dword total, dword *at, dword *length, dword *time)
{
	dword mark = total < INI_JOURNAL_MARK_LENGTH ? total : INI_JOURNAL_MARK_LENGTH;
	char kind;

	*at = 0;
	*length = 0;
	*time = 0;
	if (memcmp(bytes, INI_JOURNAL_MARK, mark) != 0)
		return JudgeTrailer(bytes, total, at, length);
	if (total < INI_JOURNAL_MAGIC_LENGTH)
		return INIJOURNAL_Spent;
	kind = bytes[INI_JOURNAL_MARK_LENGTH];
	if (kind == INI_JOURNAL_SPENT[INI_JOURNAL_MARK_LENGTH])
		return INIJOURNAL_Spent;
	if (kind == INI_JOURNAL_BUILT[INI_JOURNAL_MARK_LENGTH])
		return JudgeBuiltHeader(bytes, total, at, length);
	if (kind == INI_JOURNAL_WHOLE[INI_JOURNAL_MARK_LENGTH] ||
	    kind == INI_JOURNAL_MARKED[INI_JOURNAL_MARK_LENGTH])
		return JudgeHeader(bytes, total, at, length, time);
	return INIJOURNAL_NotOurs;
}
