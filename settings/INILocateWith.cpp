#include <string.h>

#include "wyvex_private.h"

/* Returns to the folder the search left from, or to the last fixed place
 * where the file was seen. An empty text means the starting folder could not
 * be read: there is nothing to return to and the folder stays where it is. */
static void ReturnTo(const char *dir)
{
	if (dir[0])
		HDD_ChangeDir(dir);
}

static int UsableAppName(const char *appName)
{
	return appName && appName[0] && appName[0] != '/';
}

/* Appends a folder to the path of the place entered before it. */
static void Follow(char *path, const char *folder)
{
	size_t n = strlen(path);

	if (folder[0] == '/')
		n = 0;
	else if (n + 1 < TAPDIR_SLOT)
		path[n++] = '/';
	path[n] = '\0';
	strncat(path, folder, TAPDIR_SLOT - 1 - n);
}

int INILocateWith(const char *fileName, const char *appName, int (*isThere)(const char *))
{
	char startDir[TAPDIR_SLOT], here[TAPDIR_SLOT], found[TAPDIR_SLOT];
	const char *returnDir = startDir;
	const char *folder;
	int result = INILOCATION_None;
	int i;

	if (!fileName)
		return INILOCATION_None;
	if (isThere(fileName))
		return INILOCATION_AtCurrentDir;

	startDir[0] = '\0';
	HDD_TAP_GetCurrentDir(startDir);
	startDir[TAPDIR_SLOT - 1] = '\0';
	here[0] = '\0';
	for (i = 0; i < INI_PLACES; i++) {
		if (INIPlaces[i] == INILOCATION_AtAppName && !UsableAppName(appName))
			break;
		folder = INIPlaceFolder(INIPlaces[i], appName);
		if (!HDD_ChangeDir(folder))
			break;
		Follow(here, folder);
		if (!isThere(fileName))
			continue;
		result = INIPlaces[i];
		if (result == INILOCATION_AtAppName)
			return result;
		strcpy(found, here);
		returnDir = found;
	}
	ReturnTo(returnDir);
	return result;
}
