#include <string.h>

#include "wyvex_private.h"

#define INI_SCAN_CHUNK 512

/* A length of 0 is believed only when not even one byte can be read. The
 * reading stops at the first byte that differs from text. */
static int ScanOpen(TapFile *file, const char *text, dword textLength, dword *length, int *prefix)
{
	char chunk[INI_SCAN_CHUNK];
	dword total = TAP_Hdd_Flen(file), at = 0, n;

	*length = total;
	*prefix = total <= textLength;
	if (total == 0)
		return TAP_Hdd_Fread(chunk, 1, 1, file) == 1 ? INISCAN_Unreadable : INISCAN_Read;
	while (at < total && *prefix) {
		n = total - at < sizeof(chunk) ? total - at : (dword)sizeof(chunk);
		if (TAP_Hdd_Fread(chunk, n, 1, file) != 1)
			return INISCAN_Unreadable;
		if (memcmp(chunk, text + at, n) != 0)
			*prefix = 0;
		at += n;
	}
	return INISCAN_Read;
}

/* A file that cannot be opened is missing only when it is not there either:
 * one failing open must not make a file of the user's look missing. */
int INIScanFile(const char *name, const char *text, dword textLength, dword *length, int *prefix)
{
	TapFile *file = TAP_Hdd_Fopen(name);
	int r;

	if (!file)
		return TAP_Hdd_Exist(name) ? INISCAN_Unreadable : INISCAN_Missing;
	r = ScanOpen(file, text, textLength, length, prefix);
	TAP_Hdd_Fclose(file);
	return r;
}
