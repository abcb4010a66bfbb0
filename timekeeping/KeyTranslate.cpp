#include <string.h>

#include "wyvex_private.h"

int RemoteType = 1;
TapEventHandlerFn Original_TAP_EventHandler = 0;

static void learnRemoteType(void)
{
	byte *header, *record;
	dword count, i;
	word sysId;
	int32_t remoteType;

	if (!LoadFirmwareDat(&header, &record, 0))
		return;
	memcpy(&count, header + FIRMWARE_DAT_COUNT_AT, sizeof(count));
	for (i = 0; i < count; i++, record += FIRMWARE_DAT_RECORD_SIZE) {
		memcpy(&sysId, record + FIRMWARE_DAT_SYSID, sizeof(sysId));
		if ((dword)sysId != (dword)TAP_GetSystemId())
			continue;
		memcpy(&remoteType, record + FIRMWARE_DAT_REMOTETYPE, sizeof(remoteType));
		RemoteType = remoteType;
		return;
	}
}

/* The firmware calls each running TAP through its slot in the TAP table; the
 * hook takes the slot only while it still holds the handler it is given, and
 * gives it back only while it holds the hook. */
int KeyTranslate(int enable, TapEventHandlerFn handler)
{
	FwTapTask *table;
	dword *current;
	TapEventHandlerFn *slot;

	learnRemoteType();
	table = (FwTapTask *)FIS_vTAPTable();
	current = (dword *)FIS_vCurTapTask();
	if (!table || !current)
		return 0;
	slot = &table[*current].eventHandler;

	if (enable) {
		if (*slot != handler)
			return 0;
		Original_TAP_EventHandler = *slot;
		*slot = KeyTranslateHook;
		return 1;
	}
	if (*slot != KeyTranslateHook)
		return 0;
	*slot = Original_TAP_EventHandler;
	Original_TAP_EventHandler = 0;
	return 1;
}
