#include "wyvex_private.h"

/* Kept once a record matched; 0 makes the next call search again. */
int KnownSystemType = 0;

static dword Read32(const byte *p)
{
	return (dword)p[0] | (dword)p[1] << 8 | (dword)p[2] << 16 | (dword)p[3] << 24;
}

int GetSystemType(void)
{
	byte *header, *record;
	int32_t count, i;
	word sysId;

	if (KnownSystemType)
		return KnownSystemType;
	// The load has checked that all counted records lie inside the image, so the loop needs no
	// bounds test.
	if (!LoadFirmwareDat(&header, &record, NULL))
		return 0;
	count = (int32_t)Read32(header + FIRMWARE_DAT_COUNT_AT);
	sysId = GetSysID();
	for (i = 0; i < count; i++, record += FIRMWARE_DAT_RECORD_SIZE) {
		if ((word)(record[FIRMWARE_DAT_SYSID] | record[FIRMWARE_DAT_SYSID + 1] << 8) !=
		    sysId)
			continue;
		KnownSystemType = (int)Read32(record + FIRMWARE_DAT_SYSTEMTYPE);
		return KnownSystemType;
	}
	return 0;
}
