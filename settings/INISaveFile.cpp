#include <string.h>

#include "wyvex.h"

#define INI_TEMP_SUFFIX ".tmp"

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

/* Writes the whole text into a new file and checks that all of it is there. */
static int WriteText(const char *name)
{
	dword length = (dword)strlen(INIBuffer);
	TapFile *file;
	int ok;

	if (!TAP_Hdd_Create(name, ATTR_NORMAL))
		return 0;
	file = TAP_Hdd_Fopen(name);
	if (!file)
		return 0;
	ok = length == 0 || TAP_Hdd_Fwrite(INIBuffer, length, 1, file) == 1;
	if (ok)
		ok = TAP_Hdd_Flen(file) == length;
	TAP_Hdd_Fclose(file);
	return ok;
}

/* The old file must survive any failure: the text goes to a temporary file
 * beside it first, and only a complete temporary file replaces the old one,
 * in the one step of the host's rename. */
static int ReplaceFile(const char *fileName)
{
	char temp[TAPDIR_SLOT];
	size_t n = strlen(fileName);

	if (n + sizeof(INI_TEMP_SUFFIX) > sizeof(temp))
		return 0;
	memcpy(temp, fileName, n);
	memcpy(temp + n, INI_TEMP_SUFFIX, sizeof(INI_TEMP_SUFFIX));

	if (TAP_Hdd_Exist(temp))
		TAP_Hdd_Delete(temp);
	if (WriteText(temp) && TAP_Hdd_Rename(temp, fileName))
		return 1;
	TAP_Hdd_Delete(temp);
	return 0;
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
