#include <string.h>

#include "wyvex_private.h"

#define INI_JUDGE_CHUNK 512

/* The reading stops at the first byte that differs from text. */
static int JudgeOpen(TapFile *file, const char *name, const char *text, dword textLength)
{
	char chunk[INI_JUDGE_CHUNK];
	dword total, at = 0, n;

	if (!INIFileLength(file, name, &total))
		return INIFILE_Unreadable;
	if (total > textLength)
		return INIFILE_Other;
	while (at < total) {
		n = total - at < sizeof(chunk) ? total - at : (dword)sizeof(chunk);
		if (TAP_Hdd_Fread(chunk, n, 1, file) != 1) {
			INIFailedCall = "TAP_Hdd_Fread";
			return INIFILE_Unreadable;
		}
		if (memcmp(chunk, text + at, n) != 0)
			return INIFILE_Other;
		at += n;
	}
	return total == textLength ? INIFILE_Text : INIFILE_Start;
}

/* A name that is there but cannot be opened (a folder, a failing call) is
 * unreadable, never missing. */
int INIJudgeFile(const char *name, const char *text, dword textLength)
{
	TapFile *file = TAP_Hdd_Fopen(name);
	int r;

	if (!file) {
		if (!TAP_Hdd_Exist(name))
			return INIFILE_Missing;
		INIFailedCall = "TAP_Hdd_Fopen";
		return INIFILE_Unreadable;
	}
	r = JudgeOpen(file, name, text, textLength);
	TAP_Hdd_Fclose(file);
	return r;
}
