#include "wyvex_private.h"

/* CRC-32 as zip and PNG have it (reflected, polynomial 0xEDB88320), carried
 * on from crc so that a file can be summed chunk by chunk. Journals are small
 * and written once per save, so no table is kept. */
dword INIChecksum(dword crc, const char *data, dword length)
{
	dword i;
	int bit;

	crc = ~crc;
	for (i = 0; i < length; i++) {
		crc ^= (byte)data[i];
		for (bit = 0; bit < 8; bit++)
			crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
	}
	return ~crc;
}
