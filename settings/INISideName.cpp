#include <string.h>

#include "wyvex_private.h"

/* The name of a file kept beside another: the file name with a suffix. 0 when
 * it would not fit a folder slot. */
int INISideName(char *name, const char *fileName, const char *suffix)
{
	size_t n = strlen(fileName), m = strlen(suffix);

	if (n + m >= TAPDIR_SLOT)
		return 0;
	memcpy(name, fileName, n);
	memcpy(name + n, suffix, m + 1);
	return 1;
}
