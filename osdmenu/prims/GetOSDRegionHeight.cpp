#include "wyvex_private.h"

dword GetOSDRegionHeight(word region)
{
	FwOsdInfo *table = (FwOsdInfo *)FIS_vOsdMap();

	if (!table)
		return 0;
	return table[region].height;
}
