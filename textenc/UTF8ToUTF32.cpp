#include "wyvex_private.h"

dword UTF8ToUTF32(const char *p, byte *length)
{
	const byte *s = (const byte *)p;
	byte n;
	dword cp;
	int i;

	if (!p) {
		if (length)
			*length = 1;
		return 0;
	}
	if (!isUTF8Char(p, &n)) {
		if (length)
			*length = 1;
		return s[0];
	}
	// The shift drops the length marker: the mask is 0x1F for n = 2.
	cp = s[0] & (0x7F >> n);
	for (i = 1; i < n; i++)
		cp = (cp << 6) | (s[i] & 0x3F);
	if (length)
		*length = n;
	return cp;
}
