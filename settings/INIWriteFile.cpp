#include <string.h>

#include "wyvex.h"

#define INI_CHECK_CHUNK 512

static int SameBytes(TapFile *file, const char *want, dword length)
{
	char chunk[INI_CHECK_CHUNK];
	dword n;

	while (length) {
		n = length < sizeof(chunk) ? length : (dword)sizeof(chunk);
		if (TAP_Hdd_Fread(chunk, n, 1, file) != 1 || memcmp(chunk, want, n) != 0)
			return 0;
		want += n;
		length -= n;
	}
	return 1;
}

/* A write the host reported done proves nothing about what reached the disk:
 * the file is read back. */
static int Holds(const char *name, const char *text, dword length, const char *tail,
                 dword tailLength)
{
	TapFile *file = TAP_Hdd_Fopen(name);
	int ok;

	if (!file)
		return 0;
	ok = TAP_Hdd_Flen(file) == length + tailLength && SameBytes(file, text, length) &&
	     SameBytes(file, tail, tailLength);
	TAP_Hdd_Fclose(file);
	return ok;
}

/* Replaces a file of the current folder by the text followed by the tail.
 * 1 when the file then holds exactly that; 0 when writing or reading back
 * failed after the old file was gone; -1 when the old file could not be
 * removed, and is untouched. The host gives no result for Create and Delete:
 * whether the file is there is asked each time. */
int INIWriteFile(const char *name, const char *text, dword length, const char *tail,
                 dword tailLength)
{
	TapFile *file;
	int ok;

	if (TAP_Hdd_Exist(name)) {
		TAP_Hdd_Delete(name);
		if (TAP_Hdd_Exist(name))
			return -1;
	}
	TAP_Hdd_Create(name, ATTR_NORMAL);
	file = TAP_Hdd_Fopen(name);
	if (!file)
		return 0;
	ok = (length == 0 || TAP_Hdd_Fwrite(text, length, 1, file) == 1) &&
	     (tailLength == 0 || TAP_Hdd_Fwrite(tail, tailLength, 1, file) == 1);
	TAP_Hdd_Fclose(file);
	return ok && Holds(name, text, length, tail, tailLength);
}
