#include "wyvex_private.h"

/* This family keeps the time block in the same layout as ST_TMSS. */
int FlashTimeDecode_ST_TMSC(const void *block, FlashTimeRecord *record)
{
	return FlashTimeDecode_ST_TMSS(block, record);
}
