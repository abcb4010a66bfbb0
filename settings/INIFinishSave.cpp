#include <string.h>

#include "wyvex.h"

enum { JOURNAL_COMPLETE = 1, JOURNAL_UNREADABLE = 0, JOURNAL_TORN = -1, JOURNAL_NOT_A_FILE = -2 };

static dword Get32(const char *at)
{
	const byte *b = (const byte *)at;

	return b[0] | b[1] << 8 | b[2] << 16 | (dword)b[3] << 24;
}

/* The trailer is read first, so that a file that is not one of our journals
 * (or lies about its length) is refused without a block of its size. */
static int TrailerFits(TapFile *file, dword total)
{
	char trailer[INI_JOURNAL_TRAILER];
	int ok;

	TAP_Hdd_Fseek(file, (long)(total - INI_JOURNAL_TRAILER), SEEK_ORIGIN_START);
	ok = TAP_Hdd_Fread(trailer, sizeof(trailer), 1, file) == 1;
	TAP_Hdd_Fseek(file, 0, SEEK_ORIGIN_START);
	if (!ok)
		return JOURNAL_UNREADABLE;
	if (memcmp(trailer, INI_JOURNAL_MAGIC, 8) != 0 ||
	    Get32(trailer + 8) != total - INI_JOURNAL_TRAILER)
		return JOURNAL_TORN;
	return JOURNAL_COMPLETE;
}

/* A length of 0 is believed only when not even one byte can be read. */
static int ReadJournal(const char *name, char **text, dword *length)
{
	char expect[INI_JOURNAL_TRAILER];
	TapFile *file = TAP_Hdd_Fopen(name);
	dword total, n;
	char *block;
	int r;

	if (!file)
		return JOURNAL_NOT_A_FILE;
	total = TAP_Hdd_Flen(file);
	if (total < INI_JOURNAL_TRAILER || total - INI_JOURNAL_TRAILER > INI_MAX_FILE) {
		r = total == 0 && TAP_Hdd_Fread(expect, 1, 1, file) == 1 ? JOURNAL_UNREADABLE
		                                                         : JOURNAL_TORN;
		TAP_Hdd_Fclose(file);
		return r;
	}
	r = TrailerFits(file, total);
	if (r != JOURNAL_COMPLETE) {
		TAP_Hdd_Fclose(file);
		return r;
	}
	block = (char *)TAP_MemAlloc(total);
	if (!block) {
		TAP_Hdd_Fclose(file);
		return JOURNAL_UNREADABLE;
	}
	r = TAP_Hdd_Fread(block, total, 1, file) == 1;
	TAP_Hdd_Fclose(file);
	if (!r) {
		TAP_MemFree(block);
		return JOURNAL_UNREADABLE;
	}
	n = total - INI_JOURNAL_TRAILER;
	INIJournalTrailer(expect, block, n);
	if (memchr(block, 0, n) || memcmp(block + n, expect, sizeof(expect)) != 0) {
		TAP_MemFree(block);
		return JOURNAL_TORN;
	}
	*text = block;
	*length = n;
	return JOURNAL_COMPLETE;
}

/* Finishes a save of the file that was cut short in the current folder (by a
 * power cut, say), before anything reads the file: a journal that proves
 * itself complete is written into the file and removed, any other journal is
 * removed and the file left as it was, and so is a temporary file of the
 * earlier rename-based save. A journal that cannot be opened is not ours to
 * judge and is left alone. 1 when nothing was pending, 2 when a journal was
 * finished or refused, 0 when a journal that may be complete could not be
 * finished now: the file may then be cut short and must not be read. */
int INIFinishSave(const char *fileName)
{
	char side[TAPDIR_SLOT];
	char *text = NULL;
	dword length = 0;
	int r;

	if (INISideName(side, fileName, INI_TEMP_SUFFIX) && TAP_Hdd_Exist(side))
		TAP_Hdd_Delete(side);
	if (!INISideName(side, fileName, INI_JOURNAL_SUFFIX) || !TAP_Hdd_Exist(side))
		return 1;
	r = ReadJournal(side, &text, &length);
	if (r == JOURNAL_NOT_A_FILE)
		return 1;
	if (r == JOURNAL_UNREADABLE)
		return 0;
	if (r == JOURNAL_COMPLETE) {
		r = INIWriteFile(fileName, text, length, NULL, 0);
		TAP_MemFree(text);
		if (r != 1)
			return 0;
	}
	TAP_Hdd_Delete(side);
	return 2;
}
