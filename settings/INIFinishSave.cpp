#include "wyvex_private.h"

/* Only the save leaves the file missing or holding the start of its text;
 * any other file was there before the save got so far, or came since. */
enum { FILE_Unreadable, FILE_Finishable, FILE_Saved, FILE_Other };

static int JudgeFile(const char *fileName, const char *text, dword n)
{
	dword length;
	int prefix;
	int r = INIScanFile(fileName, text, n, &length, &prefix);

	if (r == INISCAN_Unreadable)
		return FILE_Unreadable;
	if (r == INISCAN_Missing)
		return FILE_Finishable;
	if (!prefix)
		return FILE_Other;
	return length == n ? FILE_Saved : FILE_Finishable;
}

static int Drop(const char *journal)
{
	return INIDropJournal(journal) ? INIFINISH_Finished : INIFINISH_InTheWay;
}

/* Before anything reads the file: see the journal note in wyvex_private.h. */
int INIFinishSave(const char *fileName, char **text, dword *length)
{
	char journal[TAPDIR_SLOT], header[INI_JOURNAL_HEADER];
	char *saved;
	dword n;
	int r;

	if (!fileName || !INISideName(journal, fileName, INI_JOURNAL_SUFFIX))
		return INIFINISH_Nothing;
	r = INIJudgeJournal(journal, header, &saved, &n);
	if (r == INIJOURNAL_None)
		return INIFINISH_Nothing;
	if (r == INIJOURNAL_NotOurs)
		return INIFINISH_InTheWay;
	if (r == INIJOURNAL_Unreadable)
		return INIFINISH_Unreadable;
	if (r == INIJOURNAL_Dropped)
		return Drop(journal);
	r = JudgeFile(fileName, saved, n);
	if (r == FILE_Finishable && INIWriteFile(fileName, NULL, 0, saved, n, 1) != INIWRITE_Done) {
		if (text) {
			*text = saved;
			*length = n;
		} else {
			TAP_MemFree(saved);
		}
		return INIFINISH_Pending;
	}
	TAP_MemFree(saved);
	if (r == FILE_Unreadable)
		return INIFINISH_Unreadable;
	return Drop(journal);
}
