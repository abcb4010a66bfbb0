#include "wyvex_private.h"

int FlashTimeGetInfo(FlashTimeRecord *record)
{
	int type;
	void *block;

	if (!record)
		return 0;
	type = GetSystemType();
	if (type != ST_TMSS && type != ST_TMST && type != ST_TMSC)
		return 0;
	block = FIS_vFlashBlockTimeInfo();
	if (!block)
		return 0;
	return FlashTimeDecode(block, record);
}
