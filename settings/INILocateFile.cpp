/*
 * Searches the INI places by existence alone; a leftover journal does not count.
 */
#include "wyvex_private.h"

static int Exists(const char *name)
{
	return TAP_Hdd_Exist(name) != 0;
}

int INILocateFile(const char *fileName, const char *appName)
{
	return INILocateWith(fileName, appName, Exists);
}
