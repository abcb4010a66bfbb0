#include <string.h>

#include "wyvex_private.h"

char *INIBuffer = NULL;
dword BufferSize = 0;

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
	if (!INIBuffer)
		return 0;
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

/* A read that fails must not pass for an empty file: the caller would then
 * write the file back without its other lines. So a length of 0 is believed
 * only when not even one byte can be read. */
static int ReadWhole(TapFile *file)
{
	dword length = TAP_Hdd_Flen(file);
	int readOk;

	if (length > INI_MAX_FILE || !MakeBlock(length))
		return 0;
	if (length)
		readOk = TAP_Hdd_Fread(INIBuffer, length, 1, file) == 1;
	else
		readOk = TAP_Hdd_Fread(INIBuffer, 1, 1, file) == 0;
	EndText(length);
	return readOk;
}

static int ReadFile(const char *fileName)
{
	TapFile *file = TAP_Hdd_Fopen(fileName);
	int readOk;

	if (!file)
		return 0;
	readOk = ReadWhole(file);
	TAP_Hdd_Fclose(file);
	return readOk;
}

/* While a whole journal cannot be written into its file, the file may be cut
 * short or gone: the journal's text is the file's content. */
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

/* A place holds the file when the file is there or a journal that gives its
 * text (or may, once it can be read): a torn or spent journal, which goes on
 * the way, or a file of someone else's of the journal's name, does not. */
static int HoldsFile(const char *fileName)
{
	char journal[TAPDIR_SLOT], header[INI_JOURNAL_HEADER];
	char *text;
	dword length;
	int r;

	if (TAP_Hdd_Exist(fileName))
		return 1;
	if (!INISideName(journal, fileName, INI_JOURNAL_SUFFIX))
		return 0;
	r = INIJudgeJournal(journal, header, &text, &length);
	if (text)
		TAP_MemFree(text);
	if (r == INIJOURNAL_Dropped)
		INIDropJournal(journal);
	return r == INIJOURNAL_Complete || r == INIJOURNAL_Unreadable;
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

	dirMark = HDD_TAP_PushDirMark();
	location = INILocateWith(fileName, appName, HoldsFile);
	if (location == INILOCATION_None) {
		HDD_TAP_PopDirMark(dirMark);
		return MakeEmptyBuffer() ? INILOCATION_NewFile : INILOCATION_None;
	}
	location = ReadLocated(fileName) ? location : INILOCATION_None;
	HDD_TAP_PopDirMark(dirMark);
	return location;
}
