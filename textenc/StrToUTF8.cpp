#include <string.h>

#include "wyvex_private.h"

/* Table 0 is ISO 6937 with accent composition; 12 and every number without a
 * table of its own use ISO 6937 without it. */
static const word *LookupTable(byte number)
{
	switch (number) {
	case 1:
		return UTFLookupISO8859_1;
	case 2:
		return UTFLookupISO8859_2;
	case 3:
		return UTFLookupISO8859_3;
	case 4:
		return UTFLookupISO8859_4;
	case 5:
		return UTFLookupISO8859_5;
	case 6:
		return UTFLookupISO8859_6;
	case 7:
		return UTFLookupISO8859_7;
	case 8:
		return UTFLookupISO8859_8;
	case 9:
		return UTFLookupISO8859_9;
	case 10:
		return UTFLookupISO8859_10;
	case 11:
		return UTFLookupISO8859_11;
	case 13:
		return UTFLookupISO8859_13;
	case 14:
		return UTFLookupISO8859_14;
	case 15:
		return UTFLookupISO8859_15;
	case 16:
		return UTFLookupISO8859_16;
	default:
		return UTFLookupISO6937;
	}
}

/* The table a selector names; selectors this code does not decode (two-byte
 * and East Asian tables, reserved values) keep the caller's default. */
static byte SelectedTable(const byte *s, byte defaultTable)
{
	if (s[0] >= 0x01 && s[0] <= 0x0B)
		return s[0] + 4;
	if (s[0] == 0x10)
		return s[2];
	return defaultTable;
}

/* Where each accent pair stands in ISO6937DiacriticPairs, by accent byte
 * (0xC0 to 0xCF) and ASCII base letter: offset / 3 + 1, 0 for none. Built
 * from the pair strings on first use, so that a pair costs one lookup instead
 * of a search through all 53. */
static byte PairIndex[16][128];
static int PairIndexBuilt;

static void BuildPairIndex(void)
{
	size_t i;
	byte accent, base;

	for (i = 0; i + 2 < sizeof(ISO6937DiacriticPairs); i += 3) {
		accent = (byte)ISO6937DiacriticPairs[i];
		base = (byte)ISO6937DiacriticPairs[i + 1];
		/* The first of two equal pairs is the one a search finds. */
		if (accent >= 0xC0 && accent <= 0xCF && base < 0x80 &&
		    !PairIndex[accent - 0xC0][base])
			PairIndex[accent - 0xC0][base] = (byte)(i / 3 + 1);
	}
	PairIndexBuilt = 1;
}

/* Writes the letter of a known accent pair, or logs and drops the pair. The
 * pairs are two bytes each, one blank apart. */
static char *ComposeAccent(byte accent, byte base, char *d)
{
	size_t i;

	if (!PairIndexBuilt)
		BuildPairIndex();
	if (base < 0x80 && PairIndex[accent - 0xC0][base]) {
		i = (size_t)(PairIndex[accent - 0xC0][base] - 1) * 3;
		d[0] = ISO6937DiacriticUTF8[i];
		d[1] = ISO6937DiacriticUTF8[i + 1];
		return d + 2;
	}
	LogEntryWyvexPrintf(1, "StrToUTF8: ISO6937 diacritical char %2.2x %2.2x has been ignored",
	                    accent, base);
	return d;
}

int StrToUTF8(const char *source, char *destination, byte defaultTable)
{
	const byte *s = (const byte *)source;
	char *d = destination;
	const word *table;
	byte number;
	byte n;
	dword cp;
	int converted = 0;

	if (!source || !destination)
		return 0;
	number = defaultTable;
	if (s[0] && s[0] < 0x20) {
		if (s[0] == 0x15) {
			strcpy(destination, source + 1);
			return 0;
		}
		number = SelectedTable(s, defaultTable);
		s = (const byte *)SkipCharTableBytes(source);
	}
	table = LookupTable(number);

	while (*s) {
		if (*s < 0x80) {
			*d++ = (char)*s++;
		} else if ((s[1] & 0xC0) == 0x80 && isUTF8Char((const char *)s, &n)) {
			/* (Every valid sequence has a continuation byte next: 8-bit
			 * text, which has none there, skips the full test.) */
			memcpy(d, s, n);
			d += n;
			s += n;
		} else if (number == 0 && *s >= 0xC0 && *s <= 0xCF) {
			d = ComposeAccent(s[0], s[1], d);
			converted = 1;
			if (!s[1])
				break;
			s += 2;
		} else {
			cp = *s < 0xA0 ? *s : table[*s - 0xA0];
			/* Nearly every table letter takes two bytes: written here,
			 * the rest by the general encoder. */
			if (cp >= 0x80 && cp < 0x800) {
				d[0] = (char)(0xC0 | (cp >> 6));
				d[1] = (char)(0x80 | (cp & 0x3F));
				d += 2;
			} else {
				d += UTF32ToUTF8(cp, d, NULL);
			}
			s++;
			converted = 1;
		}
	}
	*d = 0;
	return converted;
}
