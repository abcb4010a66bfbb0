#include "wyvex_private.h"

/* The firmware does not change under a running plug-in: ask once. */
int FirstCall = 1;
int UTFFirmware = 0;

int isUTFFirmware(void)
{
	if (FirstCall) {
		UTFFirmware = FIS_fwAppl_ConvertToValidUTF8Str() != NULL;
		FirstCall = 0;
	}
	return UTFFirmware;
}
