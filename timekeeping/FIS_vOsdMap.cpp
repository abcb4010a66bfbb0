#include "wyvex.h"

static void *OsdMapAddress;

void *FIS_vOsdMap(void)
{
	if (!OsdMapAddress)
		OsdMapAddress = TryResolve(FW_SYM_OSD_INFO);
	return OsdMapAddress;
}
