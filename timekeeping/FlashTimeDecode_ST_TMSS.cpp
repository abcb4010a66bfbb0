#include "wyvex_private.h"

/* The block is read byte by byte: the firmware keeps it little-endian with
 * the bit fields numbered from the least significant bit. */
int FlashTimeDecode_ST_TMSS(const void *block, FlashTimeRecord *record)
{
	const byte *b = (const byte *)block;

	if (!block || !record)
		return 0;
	TAP_MemSet(record, 0, sizeof(*record));
	record->utcOffset = (int16_t)(b[0] | b[1] << 8);
	record->unknown0 = (word)(b[2] | b[3] << 8);
	record->unknown1 = b[4] & 0x07;
	record->unknown2 = (b[4] >> 3) & 0x07;
	record->unknown3 = (b[4] >> 6) & 0x01;
	record->unknown4 = (b[4] >> 7) & 0x01;
	record->unknown5 = b[5];
	record->dstState = b[6] & 0x03;
	record->unknown6 = (b[6] >> 2) & 0x3F;
	record->unknown7 = b[7];
	return 1;
}
