#include <stdio.h>
#include <string.h>

#include "wyvex_private.h"

#define LOG_MESSAGE_SIZE 512
#define LOG_STAMP_SIZE 32

/* The log goes to the settings folder; a receiver that has none gets it made.
 * Where this fails the entry lands in whatever folder is current then. */
static void EnterLogFolder(void)
{
	if (HDD_ChangeDir(LOG_FOLDER))
		return;
	HDD_ChangeDir("/ProgramFiles");
	if (!TAP_Hdd_Exist("Settings"))
		TAP_Hdd_Create("Settings", ATTR_FOLDER);
	HDD_ChangeDir("Settings");
}

/* Creating a file empties it, so the log is made only when it cannot be
 * opened and is not there: one failed existence check must not erase it. */
static TapFile *OpenLogFile(void)
{
	TapFile *file = TAP_Hdd_Fopen(LOG_FILE);

	if (file || TAP_Hdd_Exist(LOG_FILE))
		return file;
	TAP_Hdd_Create(LOG_FILE, ATTR_NORMAL);
	return TAP_Hdd_Fopen(LOG_FILE);
}

/* The seek gives no result to trust, so the entry is written only when a read
 * at the new position finds the end of the file: after a failed seek it would
 * overwrite the oldest entries. */
static int AtEndOfFile(TapFile *file)
{
	char probe;

	TAP_Hdd_Fseek(file, 0, SEEK_ORIGIN_END);
	return TAP_Hdd_Fread(&probe, 1, 1, file) == 0;
}

/* The entry goes to the file in one write, so that a write that fails loses
 * the whole entry: never a line without its stamp, a stamp alone or two
 * entries on one line. */
static void AppendToLogFile(const char *stamp, const char *message)
{
	char entry[LOG_STAMP_SIZE + LOG_MESSAGE_SIZE + 2];
	size_t n = strlen(stamp), m = strlen(message);
	TapFile *file = OpenLogFile();

	if (!file)
		return;
	memcpy(entry, stamp, n);
	memcpy(entry + n, message, m);
	memcpy(entry + n + m, "\r\n", 2);
	if (AtEndOfFile(file))
		TAP_Hdd_Fwrite(entry, (dword)(n + m + 2), 1, file);
	TAP_Hdd_Fclose(file);
}

void LogEntryWyvexPrintf(int console, const char *format, ...)
{
	char message[LOG_MESSAGE_SIZE];
	char stamp[LOG_STAMP_SIZE];
	va_list args;
	byte seconds = 0;
	dword now;
	int32_t dirMark;

	if (!format)
		return;
	va_start(args, format);
	vsnprintf(message, sizeof(message), format, args);
	va_end(args);

	dirMark = HDD_TAP_PushDirMark();
	EnterLogFolder();
	now = Now(&seconds);
	strcpy(stamp, TimeFormat(now, seconds, 5));
	strcat(stamp, " ");
	AppendToLogFile(stamp, message);
	if (console) {
		/* The stamp ends in the blank of the file line, so the console
		 * line has two blanks before WYVEX. */
		strcpy(puffer, stamp);
		strcat(puffer, " WYVEX - ");
		strcat(puffer, message);
		strcat(puffer, "\n");
		PrintNet(puffer);
	}
	HDD_TAP_PopDirMark(dirMark);
}
