#include "wyvex.h"

dword OSDMenuFontNotices = 0;

static const char *const CallNames[] = {"OSDMenuPutS", "OSDMenuGetW"};
static const char *const Outcomes[] = {"nothing drawn", "width 0"};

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
		LogEntryWyvexPrintf(1,
		                    "%s: size %u selects no font, %s; the sizes are 10, 12, 14, 16 "
		                    "and 20 (for 18 give &OSDMenuFont_18 to the FMUC_ functions)",
		                    CallNames[call], (unsigned)size, Outcomes[call]);
	else
		LogEntryWyvexPrintf(1,
		                    "%s: the size %u font is not loaded, %s; OSDMenuLoadStdFonts "
		                    "loads it from Calibri_%u.ufnt (OSDMenuInitialize and "
		                    "OSDMenuMessageBoxInitialize call it)",
		                    CallNames[call], (unsigned)size, Outcomes[call],
		                    (unsigned)size);
	return 0;
}
