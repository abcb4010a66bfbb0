#include "wyvex_private.h"

const char *FMUC_FindUTF8Start(const char *position)
{
	if (!position)
		return 0;
	while (((byte)*position & 0xC0) == 0x80)
		position--;
	return position;
}
