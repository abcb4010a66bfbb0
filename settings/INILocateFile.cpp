#include <string.h>

#include "wyvex.h"

/* Returns to the folder the search left from, or to the last fixed place
 * where the file was seen. An empty text means the starting folder could not
 * be read: there is nothing to return to and the folder stays where it is. */
static void ReturnTo(const char *dir)
{
	if (dir[0])
		HDD_ChangeDir(dir);
}

/* A file counts as there when a save of it was cut short there: its journal
 * holds the text, and INIOpenFile finishes that save before it reads. */
static int IsThere(const char *fileName)
{
	char journal[TAPDIR_SLOT];
	TapFile *file;

	if (TAP_Hdd_Exist(fileName))
		return 1;
	if (!INISideName(journal, fileName, INI_JOURNAL_SUFFIX) || !TAP_Hdd_Exist(journal))
		return 0;
	file = TAP_Hdd_Fopen(journal);
	if (!file)
		return 0;
	TAP_Hdd_Fclose(file);
	return 1;
}

int INILocateFile(const char *fileName, const char *appName)
{
	char startDir[TAPDIR_SLOT];
	const char *returnDir = startDir;
	int result = INILOCATION_None;

	if (!fileName)
		return INILOCATION_None;
	if (IsThere(fileName))
		return INILOCATION_AtCurrentDir;

	startDir[0] = '\0';
	HDD_TAP_GetCurrentDir(startDir);
	startDir[TAPDIR_SLOT - 1] = '\0';

	if (!HDD_ChangeDir("/ProgramFiles")) {
		ReturnTo(returnDir);
		return INILOCATION_None;
	}
	if (IsThere(fileName)) {
		result = INILOCATION_AtProgramFiles;
		returnDir = "/ProgramFiles";
	}
	if (!HDD_ChangeDir("Settings")) {
		ReturnTo(returnDir);
		return result;
	}
	if (IsThere(fileName)) {
		result = INILOCATION_AtSettings;
		returnDir = "/ProgramFiles/Settings";
	}
	if (appName && appName[0] && appName[0] != '/') {
		if (!HDD_ChangeDir(appName)) {
			ReturnTo(returnDir);
			return result;
		}
		if (IsThere(fileName))
			return INILOCATION_AtAppName;
	}
	ReturnTo(returnDir);
	return result;
}
