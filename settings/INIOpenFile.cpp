#include <string.h>

#include "wyvex.h"

char *INIBuffer = NULL;
dword BufferSize = 0;

static int MakeEmptyBuffer(void)
{
	INIBuffer = (char *)TAP_MemAlloc(512);
	if (!INIBuffer)
		return 0;
	TAP_MemSet(INIBuffer, 0, 512);
	BufferSize = 512;
	return 1;
}

/* Reads the open file into a fresh block with at least 513 free bytes behind
 * the text, so that the text can always take a closing line end and its NUL.
 * A read that fails must not pass for an empty file: the caller would then
 * write the file back without its other lines. So a length of 0 is believed
 * only when not even one byte can be read. */
static int ReadWhole(TapFile *file)
{
	dword length = TAP_Hdd_Flen(file);
	dword size;
	size_t n;
	int readOk;

	if (length > INI_MAX_FILE)
		return 0;
	size = (length / 512 + 2) * 512;
	INIBuffer = (char *)TAP_MemAlloc(size);
	if (!INIBuffer)
		return 0;
	TAP_MemSet(INIBuffer, 0, size);
	BufferSize = size;

	if (length)
		readOk = TAP_Hdd_Fread(INIBuffer, length, 1, file) == 1;
	else
		readOk = TAP_Hdd_Fread(INIBuffer, 1, 1, file) == 0;
	INIBuffer[length] = '\0';
	n = strlen(INIBuffer);
	if (n == 0)
		strcpy(INIBuffer, "\r\n");
	else if (INIBuffer[n - 1] != '\r' && INIBuffer[n - 1] != '\n')
		strcpy(INIBuffer + n, "\r\n");
	return readOk;
}

/* Locates the file with any save of it that was cut short finished first.
 * When a refused journal was all a place had, the search runs again (each
 * place holds one journal at most, so four rounds reach every place). -1
 * when a pending save could not be finished: the file must not be read. */
static int LocateFinished(const char *fileName, const char *appName)
{
	int location, round, r;

	for (round = 0; round < 4; round++) {
		location = INILocateFile(fileName, appName);
		if (location == INILOCATION_None)
			return location;
		r = INIFinishSave(fileName);
		if (r == 0)
			return -1;
		if (r == 1 || TAP_Hdd_Exist(fileName))
			return location;
		HDD_TAP_PopDir();
		HDD_TAP_PushDir();
	}
	return INILOCATION_None;
}

int INIOpenFile(const char *fileName, const char *appName)
{
	TapFile *file;
	int location;
	int readOk;

	/* A second open replaces the state without releasing the earlier block:
	 * the language loader keeps its caller's file alive that way. */
	INIBuffer = NULL;
	BufferSize = 0;

	HDD_TAP_PushDir();
	location = LocateFinished(fileName, appName);
	if (location < 0) {
		HDD_TAP_PopDir();
		return INILOCATION_None;
	}
	if (location == INILOCATION_None) {
		HDD_TAP_PopDir();
		return MakeEmptyBuffer() ? INILOCATION_NewFile : INILOCATION_None;
	}
	file = TAP_Hdd_Fopen(fileName);
	if (!file) {
		HDD_TAP_PopDir();
		return INILOCATION_None;
	}
	readOk = ReadWhole(file);
	TAP_Hdd_Fclose(file);
	HDD_TAP_PopDir();
	return readOk ? location : INILOCATION_None;
}
