#include <string.h>

#include "wyvex_private.h"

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
static int Holds(const char *name, const char *head, dword headLength, const char *text,
                 dword length)
{
	TapFile *file = TAP_Hdd_Fopen(name);
	int ok;

	if (!file)
		return 0;
	ok = TAP_Hdd_Flen(file) == headLength + length && SameBytes(file, head, headLength) &&
	     SameBytes(file, text, length);
	TAP_Hdd_Fclose(file);
	return ok;
}

static int WriteNew(const char *name, const char *head, dword headLength, const char *text,
                    dword length)
{
	TapFile *file;
	int ok;

	TAP_Hdd_Create(name, ATTR_NORMAL);
	file = TAP_Hdd_Fopen(name);
	if (!file)
		return 0;
	ok = (headLength == 0 || TAP_Hdd_Fwrite(head, headLength, 1, file) == 1) &&
	     (length == 0 || TAP_Hdd_Fwrite(text, length, 1, file) == 1);
	TAP_Hdd_Fclose(file);
	return ok && Holds(name, head, headLength, text, length);
}

/* The host gives no result for Create and Delete: whether the file is there
 * is asked each time. A file that came out wrong (cut short on a full disk,
 * say) is removed, so that no reader takes it for the text. */
int INIWriteFile(const char *name, const char *head, dword headLength, const char *text,
                 dword length, int replace)
{
	/* Creating a file empties it: a name that is to stay as it is must be
	 * proved free, not taken for free after one failing Exist. */
	if (!replace && INIIsThere(name))
		return INIWRITE_InTheWay;
	if (replace && TAP_Hdd_Exist(name)) {
		TAP_Hdd_Delete(name);
		if (TAP_Hdd_Exist(name))
			return INIWRITE_NotRemoved;
	}
	if (WriteNew(name, head, headLength, text, length))
		return INIWRITE_Done;
	TAP_Hdd_Delete(name);
	return INIWRITE_Failed;
}
