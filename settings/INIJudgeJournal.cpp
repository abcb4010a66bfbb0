#include <string.h>

#include "wyvex_private.h"

/* The whole file is read, with no seek: a journal of the earliest form
 * shows itself only at its end. What cannot be read now (a failing call, no
 * memory) is unreadable, not torn: the journal may be whole. */
static int JudgeOpen(TapFile *file, const char *name, char **text, dword *length, dword *time)
{
	dword total, at;
	char *block;
	int r;

	if (!INIFileLength(file, name, &total))
		return INIJOURNAL_Unreadable;
	if (total > INI_MAX_FILE)
		return INIJOURNAL_NotOurs;
	block = (char *)TAP_MemAlloc(total + 1);
	if (!block) {
		INIFailedCall = "TAP_MemAlloc";
		return INIJOURNAL_Unreadable;
	}
	if (total && TAP_Hdd_Fread(block, total, 1, file) != 1) {
		INIFailedCall = "TAP_Hdd_Fread";
		TAP_MemFree(block);
		return INIJOURNAL_Unreadable;
	}
	r = INIJournalText(block, total, &at, length, time);
	if (r == INIJOURNAL_Whole || r == INIJOURNAL_Marked) {
		memmove(block, block + at, *length);
		block[*length] = '\0';
		*text = block;
	} else {
		TAP_MemFree(block);
	}
	return r;
}

/* A name that is there but cannot be opened (a failing call, a folder) is
 * unreadable: it may be a whole journal. */
int INIJudgeJournal(const char *name, char **text, dword *length, dword *time)
{
	TapFile *file;
	int r;

	*text = NULL;
	*length = 0;
	*time = 0;
	file = TAP_Hdd_Fopen(name);
	if (!file) {
		if (!TAP_Hdd_Exist(name))
			return INIJOURNAL_None;
		INIFailedCall = "TAP_Hdd_Fopen";
		return INIJOURNAL_Unreadable;
	}
	r = JudgeOpen(file, name, text, length, time);
	TAP_Hdd_Fclose(file);
	return r;
}
