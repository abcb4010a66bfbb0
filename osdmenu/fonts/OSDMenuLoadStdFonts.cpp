/*
 * Defines the standard font slots and fills the empty ones from their files.
 */
#include "wyvex_private.h"

FontRecord OSDMenuFont_10, OSDMenuFont_12, OSDMenuFont_14, OSDMenuFont_16, OSDMenuFont_18,
        OSDMenuFont_20, OSDMenuFont_20B;

static void loadSlot(const char *fileName, FontRecord *font)
{
	// A slot with a file handle is left alone, so calling this again for every new menu does not
	// load a font twice.
	if (!font->fileHandle)
		FMUC_LoadFontFile(fileName, font);
}

void OSDMenuLoadStdFonts(void)
{
	loadSlot("Calibri_10.ufnt", &OSDMenuFont_10);
	loadSlot("Calibri_12.ufnt", &OSDMenuFont_12);
	loadSlot("Calibri_14.ufnt", &OSDMenuFont_14);
	loadSlot("Calibri_16.ufnt", &OSDMenuFont_16);
	loadSlot("Calibri_18.ufnt", &OSDMenuFont_18);
	loadSlot("Calibri_20.ufnt", &OSDMenuFont_20);
	loadSlot("Calibri_20B.ufnt", &OSDMenuFont_20B);
}
