#include "wyvex_private.h"

static int Drop(const char *journal)
{
	return INIDropJournal(journal) ? INIFINISH_Finished : INIFINISH_InTheWay;
}

/* Every finished save is logged with the time it was made: an owner who
 * changed the file since finds why the saved text came back. */
static void LogFinished(const char *fileName, const char *journal, dword time)
{
	if (time)
		LogEntryWyvexPrintf(0, "INIFinishSave: %s written from %s, a save of %s cut short",
		                    fileName, journal, TimeFormat(time, 0, 4));
	else
		LogEntryWyvexPrintf(
		        0, "INIFinishSave: %s written from %s, an earlier build's save cut short",
		        fileName, journal);
}

static int Finish(const char *fileName, const char *journal, char *saved, dword n, dword time,
                  char **text, dword *length)
{
	if (INIWriteFile(fileName, NULL, 0, saved, n, 1) != INIWRITE_Done) {
		if (text) {
			*text = saved;
			*length = n;
		} else {
			TAP_MemFree(saved);
		}
		return INIFINISH_Pending;
	}
	TAP_MemFree(saved);
	LogFinished(fileName, journal, time);
	return Drop(journal);
}

/* Before anything reads or replaces the file: the journal and the file are
 * judged, and the table of INIJournalAction says what is done. */
int INIFinishSave(const char *fileName, char **text, dword *length)
{
	char journal[TAPDIR_SLOT];
	char *saved;
	dword n, time;
	int j, action;

	if (!fileName || !INISideName(journal, fileName, INI_JOURNAL_SUFFIX))
		return INIFINISH_Nothing;
	j = INIJudgeJournal(journal, &saved, &n, &time);
	action = INIJournalAction(j, INIJudgeFile(fileName, saved ? saved : "", n));
	if (action == INIACTION_Finish)
		return Finish(fileName, journal, saved, n, time, text, length);
	if (saved)
		TAP_MemFree(saved);
	if (action == INIACTION_Refuse)
		return INIFINISH_Unreadable;
	if (action == INIACTION_Drop)
		return Drop(journal);
	return INIFINISH_Nothing;
}
