#include <stdint.h>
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

/* One character of the text at *s, written at *d; both move on. Gives 0
 * at the end of the text (the NUL, or an accent that is the last byte). */
static int ConvertOne(const byte **at, char **to, const word *table, byte number, int *converted)
{
	const byte *s = *at;
	char *d = *to;
	byte n;
	dword cp;

	if (*s < 0x80) {
		if (!*s)
			return 0;
		*d++ = (char)*s++;
	} else if ((s[1] & 0xC0) == 0x80 && isUTF8Char((const char *)s, &n)) {
		/* (Every valid sequence has a continuation byte next: 8-bit text,
		 * which has none there, skips the full test.) */
		memcpy(d, s, n);
		d += n;
		s += n;
	} else if (number == 0 && *s >= 0xC0 && *s <= 0xCF) {
		d = ComposeAccent(s[0], s[1], d);
		*converted = 1;
		if (!s[1]) {
			*to = d;
			return 0;
		}
		s += 2;
	} else {
		cp = *s < 0xA0 ? *s : table[*s - 0xA0];
		/* Nearly every table letter takes two bytes: written here, the
		 * rest by the general encoder. */
		if (cp >= 0x80 && cp < 0x800) {
			d[0] = (char)(0xC0 | (cp >> 6));
			d[1] = (char)(0x80 | (cp & 0x3F));
			d += 2;
		} else {
			d += UTF32ToUTF8(cp, d, NULL);
		}
		s++;
		*converted = 1;
	}
	*at = s;
	*to = d;
	return 1;
}

/* A text this long goes on block by block: the short texts of menus and
 * file names stay with the plain walk, whose set-up costs nothing. The
 * block walk reads a word's bytes from its low end, as they stand in memory
 * only where the low byte comes first; elsewhere every text takes the plain
 * walk. */
#define LONG_TEXT 64
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define BLOCK_WALK 1
#else
#define BLOCK_WALK 0
#endif

/* Each byte's UTF-8 in the table of the long walk, ready to be stored as
 * one word: up to three bytes, then the length, with ACCENT for the accents
 * of composition and LOOK_CLOSER for the NUL. The letters of the accent
 * pairs are kept the same way, by their PairIndex. */
#define ACCENT 0x40
#define LOOK_CLOSER 0x80
#define LENGTH 0x07
#define PAIRS (sizeof(ISO6937DiacriticPairs) / 3 + 1)

#define PAIR_AT 256

/* The bytes at 0 to 255, the accent pairs' letters behind them by their
 * PairIndex. */
static byte Ready[PAIR_AT + PAIRS][4];
static const word *ReadyTable;
static int ReadyAccents = -1;

static void MakeReady(const word *table, int accents)
{
	dword c, cp;
	size_t i;
	byte n;

	for (c = 0; c < 256; c++) {
		cp = c < 0xA0 ? c : table[c - 0xA0];
		/* Every table holds code points below 0x10000: three bytes. */
		UTF32ToUTF8(cp, (char *)Ready[c], &n);
		Ready[c][3] = n;
		if (!c)
			Ready[c][3] |= LOOK_CLOSER;
		if (accents && c >= 0xC0 && c <= 0xCF)
			Ready[c][3] |= ACCENT;
	}
	if (accents && !PairIndexBuilt)
		BuildPairIndex();
	for (i = 1; i < PAIRS; i++) {
		Ready[PAIR_AT + i][0] = (byte)ISO6937DiacriticUTF8[(i - 1) * 3];
		Ready[PAIR_AT + i][1] = (byte)ISO6937DiacriticUTF8[(i - 1) * 3 + 1];
		Ready[PAIR_AT + i][3] = 2;
	}
	ReadyTable = table;
	ReadyAccents = accents;
}

typedef uintptr_t Word;

#define ONES ((Word)-1 / 0xFF)
#define HIGHS (ONES * 0x80)
#define WORDS 8
#define BLOCK (WORDS * sizeof(Word))
/* The copies of ASCII runs move RUN_STEP bytes at a time and may read and write
 * up to RUN_STEP - 1 bytes beyond a run. */
#define RUN_STEP 32

/* One bit for each byte of the word that is 0x80 or above, the first byte
 * in memory in bit 0: the high bits of the bytes gathered by one
 * multiplication (each lands on a bit of its own, so nothing carries). */
static dword HighBits(Word w)
{
	Word flags = (w & HIGHS) >> 7;

	if (sizeof(Word) == 8)
		return (dword)((uint64_t)(flags * (Word)0x0102040810204080ull) >> 56);
	return (dword)((flags * (Word)0x01020408u) >> 24) & 0x0F;
}

/* The bytes 0x80 and above in the BLOCK bytes at p, as bits. */
static uint64_t HighMask(const byte *p)
{
	uint64_t mask = 0;
	Word w;
	int i;

	for (i = 0; i < WORDS; i++) {
		memcpy(&w, p + i * sizeof(Word), sizeof w);
		mask |= (uint64_t)HighBits(w) << (i * sizeof(Word));
	}
	return mask;
}

static char *CopyRun(char *d, const byte *s, size_t n)
{
	size_t i = 0;

	do {
		memcpy(d + i, s + i, RUN_STEP);
		i += RUN_STEP;
	} while (i < n);
	return d + n;
}

/* The long walk, up to the text's NUL at end, a block of bytes at a time:
 * the bytes 0x80 and above of a block are found at once as bits, the ASCII
 * between them is copied in runs, and each of those bytes is written from
 * its ready-made UTF-8 in one store (an accent and its letter from the
 * pair's) without a test of its class. Only a byte that may start a UTF-8
 * sequence (a lead byte with a continuation byte next), an accent pair not
 * in the table and the NUL go through the plain walk. Every source byte
 * gives at most three, so what is stored beyond the text written so far
 * stays inside the destination's room while a block and RUN_STEP bytes of
 * the source are left. Loads and stores go through memcpy, which is safe
 * wherever the texts lie. */
/* The long walk's body, made twice by the compiler: with accent
 * composition (accents is 1, for table 0) and without. */
static inline __attribute__((always_inline)) void ConvertBlocks(const byte **at, char **to,
                                                                const byte *end, const word *table,
                                                                byte number, int *converted,
                                                                const int accents)
{
	const byte *s = *at, *block, *p, *e, *plainS;
	char *d = *to, *plainD;
	uint64_t mask;
	size_t skip;
	dword c, next, idx = 0, accent = 0, pair, any = 0;

	for (block = s; (size_t)(end - block) >= BLOCK + RUN_STEP; block += BLOCK) {
		skip = (size_t)(s - block);
		if (skip >= BLOCK)
			continue;
		mask = HighMask(block) >> skip << skip;
		while (mask) {
			p = block + __builtin_ctzll(mask);
			mask &= mask - 1;
			/* (A byte the character before it took along.) */
			if (p < s)
				continue;
			d = CopyRun(d, s, (size_t)(p - s));
			s = p;
			c = s[0];
			next = s[1];
			e = Ready[c];
			if (accents) {
				/* Which of the two a byte takes is chosen without a
				 * branch: accents and letters come in no order one
				 * could guess. */
				accent = (c & 0xF0) == 0xC0;
				idx = PairIndex[c & 0x0F][next & 0x7F] &
				      (0 - (accent & (next < 0x80)));
				pair = 0 - (dword)(idx != 0);
				e = Ready[(c & ~pair) | ((PAIR_AT + idx) & pair)];
			}
			/* A lead byte with a continuation byte next may start a
			 * UTF-8 sequence; an accent may have a letter not in the
			 * table. */
			if ((((c << 8 | next) & 0xC0C0) == 0xC080) | (accent & (idx == 0))) {
				/* s and d stay in registers: only these copies of
				 * them go to the plain walk. */
				plainS = s;
				plainD = d;
				ConvertOne(&plainS, &plainD, table, number, converted);
				s = plainS;
				d = plainD;
				continue;
			}
			memcpy(d, e, 4);
			d += e[3] & LENGTH;
			s += 1 + accent;
			any = 1;
		}
		if (s < block + BLOCK) {
			d = CopyRun(d, s, (size_t)(block + BLOCK - s));
			s = block + BLOCK;
		}
	}
	*converted |= (int)any;
	*at = s;
	*to = d;
}

static void ConvertLong(const byte **at, char **to, const byte *end, const word *table, byte number,
                        int *converted)
{
	if (table != ReadyTable || ReadyAccents != (number == 0))
		MakeReady(table, number == 0);
	if (number == 0)
		ConvertBlocks(at, to, end, table, number, converted, 1);
	else
		ConvertBlocks(at, to, end, table, number, converted, 0);
	while (ConvertOne(at, to, table, number, converted))
		;
}

int StrToUTF8(const char *source, char *destination, byte defaultTable)
{
	const byte *s = (const byte *)source;
	char *d = destination;
	const word *table;
	byte number;
	int converted = 0;
	dword n = 0;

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

	while ((!BLOCK_WALK || n < LONG_TEXT) && ConvertOne(&s, &d, table, number, &converted))
		n++;
	if (BLOCK_WALK && n == LONG_TEXT)
		ConvertLong(&s, &d, s + strlen((const char *)s), table, number, &converted);
	*d = 0;
	return converted;
}
