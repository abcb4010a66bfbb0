#include "wyvex_private.h"

const char *INIFailedCall = NULL;

/* A failing Flen gives 0, and a failing read of one byte reads nothing, as
 * an empty file does: taken for empty, a file would be finished or written
 * over. So 0 is believed only when no byte can be read and a second open
 * finds the same. */
static int SecondLook(const char *name)
{
	TapFile *file = TAP_Hdd_Fopen(name);
	char byte1;
	int empty;

	if (!file) {
		INIFailedCall = "TAP_Hdd_Fopen";
		return 0;
	}
	empty = TAP_Hdd_Flen(file) == 0 && TAP_Hdd_Fread(&byte1, 1, 1, file) == 0;
	TAP_Hdd_Fclose(file);
	if (!empty)
		INIFailedCall = "TAP_Hdd_Flen";
	return empty;
}

int INIFileLength(TapFile *file, const char *name, dword *length)
{
	char byte1;

	*length = TAP_Hdd_Flen(file);
	if (*length)
		return 1;
	if (TAP_Hdd_Fread(&byte1, 1, 1, file) == 1) {
		INIFailedCall = "TAP_Hdd_Flen";
		return 0;
	}
	return SecondLook(name);
}
