#include "wyvex_private.h"

int isOSDRegionAlive(word region)
{
	if (GetOSDRegionWidth(region) == 0)
		return 0;
	return GetOSDRegionHeight(region) != 0;
}
