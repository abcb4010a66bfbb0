#include "wyvex_private.h"

int FlashTimeDecode(const void *block, FlashTimeRecord *record)
{
	if (!block || !record)
		return 0;
	switch (GetSystemType()) {
	case ST_TMSS:
		return FlashTimeDecode_ST_TMSS(block, record);
	case ST_TMST:
		return FlashTimeDecode_ST_TMST(block, record);
	case ST_TMSC:
		return FlashTimeDecode_ST_TMSC(block, record);
	}
	return 0;
}
