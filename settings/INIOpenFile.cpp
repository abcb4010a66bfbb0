#include <string.h>

#include "wyvex_private.h"

char *INIBuffer = NULL;
dword BufferSize = 0;
int INIBufferPartial = 0;

/* The file whose journal could not be finished was logged last: a failure
 * that lasts (a full disk) is logged once, not at every open. */
static char PendingLogged[TAPDIR_SLOT];

static int MakeEmptyBuffer(void)
{
	INIBuffer = (char *)TAP_MemAlloc(512);
	if (!INIBuffer)
		return 0;
	TAP_MemSet(INIBuffer, 0, 512);
	BufferSize = 512;
	return 1;
}

static int MakeBlock(dword length)
{
	dword size = (length / 512 + 2) * 512;

	INIBuffer = (char *)TAP_MemAlloc(size);
	if (!INIBuffer) {
		INIFailedCall = "TAP_MemAlloc";
		return 0;
	}
	TAP_MemSet(INIBuffer, 0, size);
	BufferSize = size;
	return 1;
}

/* The block keeps at least 513 free bytes behind the text, so that the text
 * can always take a closing line end and its NUL. */
static void EndText(dword length)
{
	size_t n;

	INIBuffer[length] = '\0';
	n = strlen(INIBuffer);
	if (n == 0)
		strcpy(INIBuffer, "\r\n");
	else if (INIBuffer[n - 1] != '\r' && INIBuffer[n - 1] != '\n')
		strcpy(INIBuffer + n, "\r\n");
}

/* The text ends at a NUL, and a save of it would drop what follows: a file
 * that is itself a journal of ours (one renamed by hand) gives its text;
 * any other is read up to the NUL and never saved over. */
static dword HoldAsText(const char *fileName, dword length)
{
	dword at, n, time;
	const char *nul = (const char *)memchr(INIBuffer, 0, length);
	int r;

	if (!nul)
		return length;
	r = INIJournalText(INIBuffer, length, &at, &n, &time);
	if (r == INIJOURNAL_Whole || r == INIJOURNAL_Marked) {
		memmove(INIBuffer, INIBuffer + at, n);
		LogEntryWyvexPrintf(0, "INIOpenFile: %s is a journal of a save; its text is read",
		                    fileName);
		return n;
	}
	INIBufferPartial = 1;
	LogEntryWyvexPrintf(0, "INIOpenFile: %s has a NUL byte at offset %lu; not saved over",
	                    fileName, (unsigned long)(nul - INIBuffer));
	return length;
}

static int ReadWhole(TapFile *file, const char *fileName)
{
	dword length;

	if (!INIFileLength(file, fileName, &length))
		return 0;
	if (length > INI_MAX_FILE) {
		INIFailedCall = "TAP_Hdd_Flen";
		return 0;
	}
	if (!MakeBlock(length))
		return 0;
	if (length && TAP_Hdd_Fread(INIBuffer, length, 1, file) != 1) {
		INIFailedCall = "TAP_Hdd_Fread";
		EndText(0);
		return 0;
	}
	EndText(HoldAsText(fileName, length));
	return 1;
}

static int ReadFile(const char *fileName)
{
	TapFile *file = TAP_Hdd_Fopen(fileName);
	int readOk;

	if (!file) {
		INIFailedCall = "TAP_Hdd_Fopen";
		return 0;
	}
	readOk = ReadWhole(file, fileName);
	TAP_Hdd_Fclose(file);
	return readOk;
}

/* While a marked journal cannot be written into its file, the file may be
 * cut short or gone: the journal's text is the file's content. */
static int TakeJournalText(const char *fileName, char *text, dword length)
{
	int ok = MakeBlock(length);

	if (ok) {
		memcpy(INIBuffer, text, length);
		EndText(length);
	}
	TAP_MemFree(text);
	if (strcmp(PendingLogged, fileName) != 0) {
		LogEntryWyvexPrintf(0,
		                    "INIOpenFile: %s is read from the journal of a save cut short",
		                    fileName);
		strncpy(PendingLogged, fileName, TAPDIR_SLOT - 1);
	}
	return ok;
}

/* A place holds the file when the file is there (even one that cannot be
 * read now), or a journal that may give its text: a marked one, or one that
 * cannot be read now. Looking removes nothing. */
static int HoldsFile(const char *fileName)
{
	char journal[TAPDIR_SLOT];
	char *text;
	dword length, time;
	int r;

	if (INIIsThere(fileName))
		return 1;
	if (!INISideName(journal, fileName, INI_JOURNAL_SUFFIX))
		return 0;
	r = INIJudgeJournal(journal, &text, &length, &time);
	if (text)
		TAP_MemFree(text);
	return r == INIJOURNAL_Marked || r == INIJOURNAL_Unreadable;
}

static int ReadLocated(const char *fileName)
{
	char *text = NULL;
	dword length = 0;
	int r = INIFinishSave(fileName, &text, &length);

	if (r == INIFINISH_Unreadable)
		return 0;
	if (r == INIFINISH_Pending)
		return TakeJournalText(fileName, text, length);
	if (strcmp(PendingLogged, fileName) == 0)
		PendingLogged[0] = '\0';
	return ReadFile(fileName);
}

int INIOpenFile(const char *fileName, const char *appName)
{
	int location;
	int32_t dirMark;

	/* A second open replaces the state without releasing the earlier block:
	 * the language loader keeps its caller's file alive that way. */
	INIBuffer = NULL;
	BufferSize = 0;
	INIBufferPartial = 0;
	INIFailedCall = NULL;

	dirMark = HDD_TAP_PushDirMark();
	location = INILocateWith(fileName, appName, HoldsFile);
	if (location == INILOCATION_None) {
		HDD_TAP_PopDirMark(dirMark);
		if (MakeEmptyBuffer())
			return INILOCATION_NewFile;
		LogEntryWyvexPrintf(0, "INIOpenFile: %s is not there, and no memory for a new one",
		                    fileName);
		return INILOCATION_None;
	}
	if (!ReadLocated(fileName)) {
		/* A file that is there but cannot be read is never taken for a
		 * missing one: the caller learns it failed, and the log says why. */
		LogEntryWyvexPrintf(0, "INIOpenFile: %s cannot be read (%s failed)", fileName,
		                    INIFailedCall ? INIFailedCall : "a host call");
		location = INILOCATION_None;
	}
	HDD_TAP_PopDirMark(dirMark);
	return location;
}
