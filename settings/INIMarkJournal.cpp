#include "wyvex_private.h"

/* The mark goes over the first bytes of the whole journal, and the journal
 * is judged again: the save removes the file only once the journal, whole,
 * says it may. A cut before the close loses the mark, and the journal is
 * whole and unmarked again. */
int INIMarkJournal(const char *name, dword length)
{
	TapFile *file = TAP_Hdd_Fopen(name);
	char *text;
	dword n, time;
	int ok;

	if (!file)
		return 0;
	ok = TAP_Hdd_Fwrite(INI_JOURNAL_MARKED, INI_JOURNAL_MAGIC_LENGTH, 1, file) == 1;
	TAP_Hdd_Fclose(file);
	if (!ok)
		return 0;
	ok = INIJudgeJournal(name, &text, &n, &time) == INIJOURNAL_Marked && n == length;
	if (text)
		TAP_MemFree(text);
	return ok;
}
