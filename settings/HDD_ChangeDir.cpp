#include <string.h>

#include "wyvex_private.h"

#define UTF8_PATH_SIZE 256

int ReturnTypeToBeChecked = 1;
int ChDirSuccessful = 0;

/* Firmwares differ in what TAP_Hdd_ChangeDir returns on success. Whatever it
 * returns for "/ProgramFiles", which every receiver has, is the success value.
 * The folder to go back to is kept here, not on the stack: the first change
 * may come from a pop, whose slot a push would overwrite, or with the stack
 * full. The value is stored before the change back, which compares against
 * it instead of learning again. */
static void LearnSuccessValue(void)
{
	char folder[TAPDIR_SLOT];

	folder[0] = '\0';
	HDD_TAP_GetCurrentDir(folder);
	ChDirSuccessful = TAP_Hdd_ChangeDir("/ProgramFiles");
	ReturnTypeToBeChecked = 0;
	if (folder[0])
		HDD_ChangeDir(folder);
}

/* A UTF-8 firmware stores names in UTF-8, so a name in 8-bit text is tried
 * again converted. A converted name can take three bytes per source byte; a
 * path that might not fit is not tried at all. */
static int ChangeDirUTF8(const char *path)
{
	char converted[UTF8_PATH_SIZE];

	if (!isUTFFirmware())
		return 0;
	if (StrToUTF8Size(path) > UTF8_PATH_SIZE)
		return 0;
	StrToUTF8(path, converted, 9);
	return TAP_Hdd_ChangeDir(converted) == ChDirSuccessful;
}

int HDD_ChangeDir(const char *path)
{
	if (ReturnTypeToBeChecked)
		LearnSuccessValue();
	if (!path)
		return 0;
	if (TAP_Hdd_ChangeDir(path) == ChDirSuccessful)
		return 1;
	return ChangeDirUTF8(path);
}
