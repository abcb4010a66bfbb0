#include "wyvex_private.h"

byte UTF32ToUTF8(dword codePoint, char *out, byte *length)
{
	byte buf[4];
	byte n;
	byte i;

	if (codePoint < 0x80) {
		buf[0] = (byte)codePoint;
		n = 1;
	} else if (codePoint < 0x800) {
		buf[0] = (byte)(0xC0 | (codePoint >> 6));
		buf[1] = (byte)(0x80 | (codePoint & 0x3F));
		n = 2;
	} else if (codePoint < 0x10000) {
		buf[0] = (byte)(0xE0 | (codePoint >> 12));
		buf[1] = (byte)(0x80 | ((codePoint >> 6) & 0x3F));
		buf[2] = (byte)(0x80 | (codePoint & 0x3F));
		n = 3;
	} else {
		// The mask keeps the lead byte within 0xF0 to 0xF7: 0xFFFFFFFF gives F7 BF BF BF.
		buf[0] = (byte)(0xF0 | ((codePoint >> 18) & 0x07));
		buf[1] = (byte)(0x80 | ((codePoint >> 12) & 0x3F));
		buf[2] = (byte)(0x80 | ((codePoint >> 6) & 0x3F));
		buf[3] = (byte)(0x80 | (codePoint & 0x3F));
		n = 4;
	}
	if (out)
		for (i = 0; i < n; i++)
			out[i] = (char)buf[i];
	if (length)
		*length = n;
	return n;
}
