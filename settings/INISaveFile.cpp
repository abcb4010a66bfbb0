#include <string.h>

#include "wyvex_private.h"

/* Enters a folder below the current one, making it first when it is not
 * there yet. */
static int EnterFolder(const char *name)
{
	if (!TAP_Hdd_Exist(name))
		TAP_Hdd_Create(name, ATTR_FOLDER);
	return HDD_ChangeDir(name);
}

static int EnterLocation(int location, const char *appName)
{
	const char *folder;
	int i;

	if (location == INILOCATION_AtCurrentDir)
		return 1;
	for (i = 0; i < INI_PLACES; i++) {
		folder = INIPlaceFolder(INIPlaces[i], appName);
		if (!(i == 0 ? HDD_ChangeDir(folder) : EnterFolder(folder)))
			return 0;
		if (INIPlaces[i] == location)
			return 1;
	}
	return 0;
}

/* How a save ended: done; refused, with the file untouched (by a name in the
 * journal's way, an earlier save that cannot be finished now, or a text
 * that does not hold all of its file); failed with the file untouched, the
 * journal written or not; or failed with the journal holding the new text
 * for the next open. */
enum {
	SAVE_Done,
	SAVE_InTheWay,
	SAVE_Unfinished,
	SAVE_Partial,
	SAVE_NoJournal,
	SAVE_Failed,
	SAVE_Pending
};

/* Every way the save can stop, and what each leaves, is in the journal note
 * of wyvex_private.h. */
static int Replace(const char *fileName, const char *journal)
{
	char header[INI_JOURNAL_HEADER];
	dword length = (dword)strlen(INIBuffer);
	int r;

	INIJournalHeader(header, INIBuffer, length, Now(NULL));
	r = INIWriteFile(journal, header, sizeof(header), INIBuffer, length, 0);
	if (r != INIWRITE_Done)
		return r == INIWRITE_InTheWay ? SAVE_InTheWay : SAVE_NoJournal;
	/* Until the mark is proved, the old file is the owner's for any open. */
	if (!INIMarkJournal(journal, length)) {
		INIDropJournal(journal);
		return SAVE_Failed;
	}
	/* From here the journal holds the new text whole: once the old file is
	 * gone, the journal stays until the new one is proved. */
	r = INIWriteFile(fileName, NULL, 0, INIBuffer, length, 1);
	if (r == INIWRITE_NotRemoved) {
		INIDropJournal(journal);
		return SAVE_Failed;
	}
	if (r != INIWRITE_Done)
		return SAVE_Pending;
	if (!INIDropJournal(journal))
		LogEntryWyvexPrintf(0, "INISaveFile: %s saved, but %s cannot be removed", fileName,
		                    journal);
	return SAVE_Done;
}

/* A save cut short here before goes first: its journal may hold the only
 * whole copy of the file. */
static int Save(const char *fileName, const char *journal)
{
	int r;

	if (INIBufferPartial)
		return SAVE_Partial;
	r = INIFinishSave(fileName, NULL, NULL);
	if (r == INIFINISH_Pending || r == INIFINISH_Unreadable)
		return SAVE_Unfinished;
	if (r == INIFINISH_InTheWay)
		return SAVE_InTheWay;
	return Replace(fileName, journal);
}

/* Each failure is logged in one line. */
static int ReplaceFile(const char *fileName)
{
	char journal[TAPDIR_SLOT];
	int r = INISideName(journal, fileName, INI_JOURNAL_SUFFIX) ? Save(fileName, journal)
	                                                           : SAVE_Failed;

	if (r == SAVE_InTheWay)
		LogEntryWyvexPrintf(0, "INISaveFile: %s is in the way; %s not saved", journal,
		                    fileName);
	else if (r == SAVE_Unfinished)
		LogEntryWyvexPrintf(
		        0, "INISaveFile: an earlier save of %s cannot be finished; not saved",
		        fileName);
	else if (r == SAVE_Partial)
		LogEntryWyvexPrintf(
		        0, "INISaveFile: %s holds a NUL byte, and the text after it; not saved",
		        fileName);
	else if (r == SAVE_NoJournal)
		LogEntryWyvexPrintf(0, "INISaveFile: %s cannot be written; %s not saved", journal,
		                    fileName);
	else if (r == SAVE_Pending)
		LogEntryWyvexPrintf(0, "INISaveFile: %s cannot be written; %s keeps the new text",
		                    fileName, journal);
	else if (r == SAVE_Failed)
		LogEntryWyvexPrintf(0, "INISaveFile: %s cannot be replaced; not saved", fileName);
	return r == SAVE_Done;
}

int INISaveFile(const char *fileName, int location, const char *appName)
{
	int ok;
	int32_t dirMark;

	if (!INIBuffer || !fileName || !fileName[0] || location < 0 || location > 5)
		return 0;
	if (location == INILOCATION_AtAppName && (!appName || !appName[0]))
		return 0;
	if (location < INILOCATION_AtCurrentDir)
		location = INILOCATION_AtProgramFiles;

	dirMark = HDD_TAP_PushDirMark();
	ok = EnterLocation(location, appName);
	if (!ok)
		LogEntryWyvexPrintf(0, "INISaveFile: %s cannot be replaced; not saved", fileName);
	ok = ok && ReplaceFile(fileName);
	HDD_TAP_PopDirMark(dirMark);
	return ok;
}
