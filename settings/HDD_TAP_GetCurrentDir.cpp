#include <string.h>

#include "wyvex_private.h"

/* The firmware keeps the folder of each running TAP in its TAP table; the
 * text starts with a seven-character mount prefix. A folder that does not fit
 * the caller's 200 bytes is refused rather than cut: a cut path names another
 * folder, and returning there would be worse than not returning. */
int HDD_TAP_GetCurrentDir(char *buffer)
{
	FwTapTask *table;
	dword *current;
	FwTapDir *dir;
	const char *path;

	table = (FwTapTask *)FIS_vTAPTable();
	current = (dword *)FIS_vCurTapTask();
	if (!table || !current) {
		if (buffer)
			buffer[0] = '\0';
		return -3;
	}
	if (!buffer)
		return 0;
	dir = table[*current].dir;
	if (!dir || !dir->path)
		return 0;
	path = dir->path + FW_TAP_DIR_SKIP;
	if (strlen(path) >= TAPDIR_SLOT) {
		buffer[0] = '\0';
		return -2;
	}
	strcpy(buffer, path);
	return 0;
}
