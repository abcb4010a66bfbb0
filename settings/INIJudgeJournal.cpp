#include <string.h>

#include "wyvex_private.h"

/* The first bytes tell ours from anyone else's: even a journal torn after
 * its first write starts with the mark. An empty file is what a save cut
 * right after creating its journal leaves; it holds nothing of anyone's. */
static int JudgeStart(const char *head, dword n)
{
	dword mark = n < INI_JOURNAL_MARK_LENGTH ? n : INI_JOURNAL_MARK_LENGTH;

	if (memcmp(head, INI_JOURNAL_MARK, mark) != 0)
		return INIJOURNAL_NotOurs;
	if (n < INI_JOURNAL_MAGIC_LENGTH ||
	    head[INI_JOURNAL_MARK_LENGTH] == INI_JOURNAL_SPENT[INI_JOURNAL_MARK_LENGTH])
		return INIJOURNAL_Dropped;
	if (head[INI_JOURNAL_MARK_LENGTH] != INI_JOURNAL_MAGIC[INI_JOURNAL_MARK_LENGTH])
		return INIJOURNAL_NotOurs;
	return INIJOURNAL_Complete;
}

/* The header is read first, so that a journal that lies about its length is
 * refused without a block of that size. What cannot be read now (a failing
 * call, no memory) is unreadable, not torn: the journal may be whole. */
static int JudgeOpen(TapFile *file, char *head, char **text, dword *length)
{
	char expect[INI_JOURNAL_HEADER];
	dword total = TAP_Hdd_Flen(file), n;
	dword first = total < INI_JOURNAL_HEADER ? total : INI_JOURNAL_HEADER;
	char *block;
	int r;

	if (total == 0)
		return TAP_Hdd_Fread(head, 1, 1, file) == 1 ? INIJOURNAL_Unreadable
		                                            : INIJOURNAL_Dropped;
	if (TAP_Hdd_Fread(head, first, 1, file) != 1)
		return INIJOURNAL_Unreadable;
	r = JudgeStart(head, first);
	if (r != INIJOURNAL_Complete)
		return r;
	n = INIGet32(head + INI_JOURNAL_LENGTH_AT);
	if (first < INI_JOURNAL_HEADER || n > INI_MAX_FILE || total - INI_JOURNAL_HEADER != n)
		return INIJOURNAL_Dropped;
	block = (char *)TAP_MemAlloc(n + 1);
	if (!block)
		return INIJOURNAL_Unreadable;
	if (n && TAP_Hdd_Fread(block, n, 1, file) != 1) {
		TAP_MemFree(block);
		return INIJOURNAL_Unreadable;
	}
	block[n] = '\0';
	/* The texts a save writes end at their NUL: one inside is a torn or
	 * garbled journal, and reading it as text would lose what follows. */
	INIJournalHeader(expect, block, n);
	if (memchr(block, 0, n) || memcmp(head, expect, INI_JOURNAL_HEADER) != 0) {
		TAP_MemFree(block);
		return INIJOURNAL_Dropped;
	}
	*text = block;
	*length = n;
	return INIJOURNAL_Complete;
}

/* A name that cannot be opened is not looked into: it may be a folder, or a
 * file of the user's. */
int INIJudgeJournal(const char *name, char *header, char **text, dword *length)
{
	TapFile *file;
	int r;

	*text = NULL;
	*length = 0;
	file = TAP_Hdd_Fopen(name);
	if (!file)
		return TAP_Hdd_Exist(name) ? INIJOURNAL_NotOurs : INIJOURNAL_None;
	r = JudgeOpen(file, header, text, length);
	TAP_Hdd_Fclose(file);
	return r;
}
