#include "wyvex_private.h"

/* Text sizes name the font slots; 18 (and anything else) selects none. */
FontRecord *OSDMenuFontOfSize(dword size)
{
	switch (size) {
	case 10:
		return &OSDMenuFont_10;
	case 12:
		return &OSDMenuFont_12;
	case 14:
		return &OSDMenuFont_14;
	case 16:
		return &OSDMenuFont_16;
	case 20:
		return &OSDMenuFont_20;
	default:
		return 0;
	}
}
