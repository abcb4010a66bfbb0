#include "wyvex.h"

/* CRC-32 as zip and PNG have it (reflected, polynomial 0xEDB88320). Journals
 * are small and written once per save, so no table is kept. */
dword INIChecksum(const char *data, dword length)
{
	dword crc = 0xFFFFFFFFu;
	dword i;
	int bit;

	for (i = 0; i < length; i++) {
		crc ^= (byte)data[i];
		for (bit = 0; bit < 8; bit++)
			crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
	}
	return ~crc;
}
