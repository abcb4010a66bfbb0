#include "wyvex_private.h"

dword OSDMenuFontNotices = 0;

static const char *const CallNames[] = {"OSDMenuPutS", "OSDMenuGetW"};

/* Without a font a text call draws nothing and measures 0, which a plug-in's
 * author cannot see on the screen alone: the first refusal of each kind is
 * logged, once per program run, with what to do about it. */
FontRecord *OSDMenuUsableFont(int call, dword size)
{
	FontRecord *font = OSDMenuFontOfSize(size);
	dword notice;

	if (call < OSDMENU_CALL_PUTS || call > OSDMENU_CALL_GETW)
		return font && font->fileHandle ? font : 0;
	if (font && font->fileHandle)
		return font;
	notice = 1u << (call * 2 + (font ? 1 : 0));
	if (OSDMenuFontNotices & notice)
		return 0;
	OSDMenuFontNotices |= notice;
	if (!font)
		LogEntryWyvexPrintf(1, "%s: size %u selects no font; use 10, 12, 14, 16 or 20",
		                    CallNames[call], (unsigned)size);
	else
		LogEntryWyvexPrintf(
		        1, "%s: the size %u font is not loaded; call OSDMenuLoadStdFonts first",
		        CallNames[call], (unsigned)size);
	return 0;
}
