#include "wyvex_private.h"

void *OsdMapAddress = NULL;

void *FIS_vOsdMap(void)
{
	if (!OsdMapAddress)
		OsdMapAddress = TryResolve(FW_SYM_OSD_INFO);
	return OsdMapAddress;
}
