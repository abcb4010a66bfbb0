#include "wyvex_private.h"

/* A failing Exist says 0, as a missing file does: a file taken for missing
 * is one a save may write over, so an open must fail too. A folder of the
 * name is there (Exist), though it cannot be opened. */
int INIIsThere(const char *name)
{
	TapFile *file;

	if (TAP_Hdd_Exist(name))
		return 1;
	file = TAP_Hdd_Fopen(name);
	if (!file)
		return 0;
	TAP_Hdd_Fclose(file);
	return 1;
}
