#include "wyvex_private.h"

/* Remote type 2 sends these codes for the coloured and paging keys. The map
 * is one-to-one: each key of that remote sends a code of its own and arrives
 * as itself. Its Red and ChDown keys send the two codes no other key of it
 * sends (Ab's and PageDown's on remote type 1); left unmapped, those keys
 * would arrive as Ab and PageDown, and Red and ChDown could not be received
 * at all. */
static dword translateKey(dword key)
{
	switch (key) {
	case RKEY_Ab:
		return RKEY_Red;
	case RKEY_PageDown:
		return RKEY_ChDown;
	case RKEY_Green:
		return RKEY_VolDown;
	case RKEY_Yellow:
		return RKEY_PageUp;
	case RKEY_Blue:
		return RKEY_PageDown;
	case RKEY_Red:
		return RKEY_ChUp;
	case RKEY_White:
		return RKEY_VolUp;
	case RKEY_PageUp:
		return RKEY_Ab;
	case RKEY_VolUp:
		return RKEY_White;
	case RKEY_VolDown:
		return RKEY_Green;
	case RKEY_ChUp:
		return RKEY_Yellow;
	case RKEY_ChDown:
		return RKEY_Blue;
	default:
		return key;
	}
}

dword KeyTranslateHook(word event, dword param1, dword param2)
{
	dword key, flags, r;

	// With no saved handler the event goes back unconsumed.
	if (!Original_TAP_EventHandler)
		return param1;
	if (event != EVT_KEY)
		return Original_TAP_EventHandler(event, param1, param2);

	key = param1 & KEY_CODE_MASK;
	flags = param1 & ~(dword)KEY_CODE_MASK;
	if (RemoteType == 2)
		key = translateKey(key);
	r = Original_TAP_EventHandler(EVT_KEY, flags | key, param2);
	// An unconsumed key returns to the firmware as it arrived, not as translated.
	return r == 0 ? 0 : param1;
}
