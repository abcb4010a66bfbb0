#include "wyvex_private.h"

/* The fixed places of INI files, outermost first, each inside the one before:
 * a search looks in all of them and the innermost that holds the file wins;
 * a save enters them in this order down to its own. */
const int INIPlaces[INI_PLACES] = {INILOCATION_AtProgramFiles, INILOCATION_AtSettings,
                                   INILOCATION_AtAppName};

const char *INIPlaceFolder(int location, const char *appName)
{
	if (location == INILOCATION_AtProgramFiles)
		return "/ProgramFiles";
	if (location == INILOCATION_AtSettings)
		return "Settings";
	if (location == INILOCATION_AtAppName)
		return appName;
	return NULL;
}
