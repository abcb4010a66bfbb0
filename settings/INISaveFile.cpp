#include <string.h>

#include "wyvex.h"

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
	if (location == INILOCATION_AtCurrentDir)
		return 1;
	if (!HDD_ChangeDir("/ProgramFiles"))
		return 0;
	if (location == INILOCATION_AtProgramFiles)
		return 1;
	if (!EnterFolder("Settings"))
		return 0;
	if (location == INILOCATION_AtSettings)
		return 1;
	return EnterFolder(appName);
}

/* The old file must survive a power cut at any point of the save, with no
 * rename to swap files in one step: the text goes to a journal first, which
 * proves itself complete, and only then into the file; INIOpenFile finishes a
 * save cut short after the journal was complete, and drops any other. A
 * journal that cannot be cleared away would make every later save fail the
 * same way unseen, so that is logged. */
static int ReplaceFile(const char *fileName)
{
	char journal[TAPDIR_SLOT], trailer[INI_JOURNAL_TRAILER];
	dword length = (dword)strlen(INIBuffer);
	int r;

	if (!INISideName(journal, fileName, INI_JOURNAL_SUFFIX))
		return 0;
	if (!INIFinishSave(fileName)) {
		LogEntryWyvexPrintf(
		        0, "INISaveFile: an earlier save of %s cannot be finished; not saved",
		        fileName);
		return 0;
	}
	INIJournalTrailer(trailer, INIBuffer, length);
	r = INIWriteFile(journal, INIBuffer, length, trailer, sizeof(trailer));
	if (r < 0)
		LogEntryWyvexPrintf(0, "INISaveFile: %s cannot be removed; %s not saved", journal,
		                    fileName);
	if (r != 1) {
		TAP_Hdd_Delete(journal);
		return 0;
	}
	r = INIWriteFile(fileName, INIBuffer, length, NULL, 0);
	if (r < 0)
		TAP_Hdd_Delete(journal);
	if (r != 1)
		return 0;
	TAP_Hdd_Delete(journal);
	return 1;
}

int INISaveFile(const char *fileName, int location, const char *appName)
{
	int ok;

	if (!INIBuffer || !fileName || !fileName[0] || location < 0 || location > 5)
		return 0;
	if (location == INILOCATION_AtAppName && (!appName || !appName[0]))
		return 0;
	if (location < INILOCATION_AtCurrentDir)
		location = INILOCATION_AtProgramFiles;

	HDD_TAP_PushDir();
	ok = EnterLocation(location, appName) && ReplaceFile(fileName);
	HDD_TAP_PopDir();
	return ok;
}
