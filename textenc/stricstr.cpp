#include <stddef.h>
#include <stdint.h>

#include "wyvex_private.h"

static byte AsciiLower(byte c)
{
	return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

/* Does text start with the n bytes of search, ignoring ASCII case? */
static int StartsWithNoCase(const byte *text, const byte *search, size_t n)
{
	size_t i;

	for (i = 0; i < n; i++)
		if (AsciiLower(text[i]) != AsciiLower(search[i]))
			return 0;
	return 1;
}

typedef uint32_t __attribute__((__may_alias__)) Word;

#define ONES 0x01010101u
#define HIGHS 0x80808080u
#define HAS_ZERO(w) (((w)-ONES) & ~(w)&HIGHS)

/* Looks for the text's NUL from p on, eight words at a time once p is
 * 32-byte aligned, and stops at the first group that starts at or after
 * stop: gives the NUL, or the end of the last group, all of whose bytes are
 * not NUL. A group never crosses a page, so reading the bytes after the NUL
 * inside the NUL's own group is safe, though they are not the string's:
 * hence no address sanitizing here. */
__attribute__((no_sanitize_address)) static const byte *NulOrStop(const byte *p, const byte *stop)
{
	const Word *w;

	for (; (uintptr_t)p % 32; p++)
		if (!*p)
			return p;
	for (w = (const Word *)p; (const byte *)w < stop; w += 8)
		if (HAS_ZERO(w[0]) | HAS_ZERO(w[1]) | HAS_ZERO(w[2]) | HAS_ZERO(w[3]) |
		    HAS_ZERO(w[4]) | HAS_ZERO(w[5]) | HAS_ZERO(w[6]) | HAS_ZERO(w[7])) {
			for (p = (const byte *)w; *p; p++)
				;
			return p;
		}
	return (const byte *)w;
}

static size_t Length(const char *s)
{
	const byte *p = (const byte *)s;

	while (*(p = NulOrStop(p, p + 1024)))
		;
	return (size_t)(p - (const byte *)s);
}

/* How far ahead of the search the end of the text is looked for: a match
 * early in a long text costs no pass over the rest. */
#define AHEAD 1024

/* The word search takes a word's bytes from its low end, as they stand in
 * memory only where the low byte comes first: it serves hosts with 64-bit
 * words and that byte order, the skip search every other. */
#if UINTPTR_MAX > 0xFFFFFFFFu && defined(__BYTE_ORDER__) &&                                        \
        __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define WORD_SEARCH 1
#else
#define WORD_SEARCH 0
#endif

#if !WORD_SEARCH
static byte AsciiUpper(byte c)
{
	return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c;
}

#define MAX_SHIFT 255u

/* The leftmost place where the m bytes of search stand in the n bytes of
 * text, ignoring ASCII case: Horspool's search, which looks at the last byte
 * under a window of k search bytes and moves on as far as that byte allows.
 * The window leaves out the search text's last byte when it can: a key's
 * "=" stands on every line of a settings file, its last letter or digit on
 * few. The window's last byte (in both cases) moves by 0, which stops the
 * quick loop for a closer look. */
static const byte *Horspool(const byte *text, const byte *search, size_t m)
{
	Word table[256 / sizeof(Word)];
	byte *skip = (byte *)table;
	size_t k = m > 2 ? m - 1 : m;
	size_t maxShift = k < MAX_SHIFT ? k : MAX_SHIFT;
	size_t i, shift;
	const byte *p, *known = text, *quick = text;
	byte last = AsciiLower(search[k - 1]);
	byte first = AsciiLower(search[0]);
	byte fold = first >= 'a' && first <= 'z' ? 0x20 : 0;

	for (i = 0; i < sizeof table / sizeof *table; i++)
		table[i] = (Word)(maxShift * ONES);
	shift = maxShift;
	for (i = 0; i + 1 < k; i++) {
		size_t s = k - 1 - i < MAX_SHIFT ? k - 1 - i : MAX_SHIFT;
		byte c = search[i];
		skip[AsciiLower(c)] = skip[AsciiUpper(c)] = (byte)s;
		if (AsciiLower(c) == last)
			shift = s;
	}
	skip[last] = skip[AsciiUpper(last)] = 0;

	/* p is the window's last byte; no byte before known is the NUL. Four
	 * moves of at most maxShift each stay below known while p < quick. The
	 * bytes after a window that ends the text are its NUL, which no search
	 * byte matches. */
	p = text + k - 1;
	for (;;) {
		while (p < quick) {
			p += skip[*p];
			p += skip[*p];
			p += skip[*p];
			if (!skip[*p])
				break;
			p += skip[*p];
		}
		while (p < known && skip[*p])
			p += skip[*p];
		if (p >= known) {
			if (!*known)
				return NULL;
			known = NulOrStop(known, known + AHEAD);
			quick = (size_t)(known - text) > 4 * maxShift ? known - 4 * maxShift : text;
			continue;
		}
		if ((p[1 - k] | fold) == first && StartsWithNoCase(p + 2 - k, search + 1, m - 1))
			return p + 1 - k;
		p += shift;
	}
}

#endif

/* The plain search, for a search text whose first byte is not ASCII: a
 * candidate that fails moves on by its whole character. */
static const byte *CharByChar(const byte *text, const byte *search, size_t m)
{
	byte n;

	while (*text) {
		if (*text != search[0]) {
			text++;
			continue;
		}
		if (StartsWithNoCase(text + 1, search + 1, m - 1))
			return text;
		isUTF8Char((const char *)text, &n);
		text += n;
	}
	return NULL;
}

#if WORD_SEARCH
/* With 64-bit words a word-at-a-time scan beats the skip search: each word
 * is tested for the text's NUL and for where two neighbouring bytes of the
 * search text stand side by side (the two before a last "=", which stands on
 * every line of a settings file), and only those places are looked at. */
typedef uint64_t __attribute__((__may_alias__)) Wide;

#define WIDE_ONES 0x0101010101010101ull
#define WIDE_HIGHS 0x8080808080808080ull
#define WIDE_ZERO(w) (((w)-WIDE_ONES) & ~(w)&WIDE_HIGHS)

/* What a word is or-ed with and compared to, to find the bytes that are c
 * (in either case for a letter, whose two cases differ only in 0x20). */
typedef struct {
	uint64_t fold, pattern;
} Probe;

static Probe ProbeFor(byte c)
{
	Probe p;

	p.fold = c >= 'a' && c <= 'z' ? 0x20 * WIDE_ONES : 0;
	p.pattern = c * WIDE_ONES;
	return p;
}

#define WIDE_EQUAL(w, p) WIDE_ZERO(((w) | (p).fold) ^ (p).pattern)

/* The flagged bytes of a word from its first, one by one. */
static inline const byte *Look(const byte *word, uint64_t flags, const byte *text,
                               const byte *search, size_t m, size_t r, int *end)
{
	const byte *q;

	while (flags) {
		q = word + __builtin_ctzll(flags) / 8;
		flags &= flags - 1;
		if (q < text)
			continue;
		if (!*q) {
			*end = 1;
			return NULL;
		}
		if ((size_t)(q - text) >= r && StartsWithNoCase(q - r, search, m))
			return q - r;
	}
	return NULL;
}

/* Half the zero test: its flags, and more, in the high bits of each byte;
 * kept across a group of words and masked once. */
#define WIDE_ZERO_ROUGH(w) (((w)-WIDE_ONES) & ~(w))

/* Where the pair stands in a word, flagged at its second byte: the word
 * made 0 where it holds the second byte, or-ed with the word made 0 where
 * it holds the first moved on by a byte (the word before giving the first
 * byte's place), is 0 where both are, and one zero test finds it. */
#define PAIRS_IN(x2, x1, before1) WIDE_ZERO((x2) | (x1) << 8 | (before1) >> 56)

/* The zero tests never miss a byte or pair, but may also flag some above
 * one they found; each flagged byte is looked at, which is exact. A group of
 * four aligned words never crosses a page: hence no address sanitizing
 * here. The words of a group are tested together, and only a group with a
 * flag (a pair, or a byte that may be the NUL) is looked at word by word.
 * The pair is the two search bytes before the last (the two before a last
 * "=", which stands on every line of a settings file); m is 3 or more. */
__attribute__((no_sanitize_address)) static const byte *WordSearch(const byte *text,
                                                                   const byte *search, size_t m)
{
	size_t r = m - 2;
	Probe first = ProbeFor(AsciiLower(search[r - 1]));
	Probe second = ProbeFor(AsciiLower(search[r]));
	const byte *word = (const byte *)((uintptr_t)text & ~(uintptr_t)31);
	/* Bytes before the text: none of them makes a pair. */
	uint64_t w0, w1, w2, w3, a0, a1, a2, a3, p0, p1, p2, p3, before = ~0ull;
	const byte *hit;
	int end = 0;

	for (;; word += 32) {
		w0 = ((const Wide *)word)[0];
		w1 = ((const Wide *)word)[1];
		w2 = ((const Wide *)word)[2];
		w3 = ((const Wide *)word)[3];
		a0 = (w0 | first.fold) ^ first.pattern;
		a1 = (w1 | first.fold) ^ first.pattern;
		a2 = (w2 | first.fold) ^ first.pattern;
		a3 = (w3 | first.fold) ^ first.pattern;
		p0 = PAIRS_IN((w0 | second.fold) ^ second.pattern, a0, before);
		p1 = PAIRS_IN((w1 | second.fold) ^ second.pattern, a1, a0);
		p2 = PAIRS_IN((w2 | second.fold) ^ second.pattern, a2, a1);
		p3 = PAIRS_IN((w3 | second.fold) ^ second.pattern, a3, a2);
		before = a3;
		if (!(p0 | p1 | p2 | p3 |
		      ((WIDE_ZERO_ROUGH(w0) | WIDE_ZERO_ROUGH(w1) | WIDE_ZERO_ROUGH(w2) |
		        WIDE_ZERO_ROUGH(w3)) &
		       WIDE_HIGHS)))
			continue;
		if ((hit = Look(word, p0 | WIDE_ZERO(w0), text, search, m, r, &end)) || end)
			return hit;
		if ((hit = Look(word + 8, p1 | WIDE_ZERO(w1), text, search, m, r, &end)) || end)
			return hit;
		if ((hit = Look(word + 16, p2 | WIDE_ZERO(w2), text, search, m, r, &end)) || end)
			return hit;
		if ((hit = Look(word + 24, p3 | WIDE_ZERO(w3), text, search, m, r, &end)) || end)
			return hit;
	}
}

/* A search text of one or two bytes: each place is looked at. */
static const byte *Short(const byte *text, const byte *search, size_t m)
{
	byte c = AsciiLower(search[0]);

	for (; *text; text++)
		if (AsciiLower(*text) == c && StartsWithNoCase(text + 1, search + 1, m - 1))
			return text;
	return NULL;
}
#endif

/* Every candidate that starts with an ASCII byte is one byte long, so with
 * an ASCII first byte the first match is the leftmost place where the search
 * text stands, whichever search finds it. */
char *stricstr(const char *text, const char *search)
{
	size_t m;

	if (!text || !search)
		return NULL;
	text = SkipCharTableBytes(text);
	search = SkipCharTableBytes(search);
	if (!*search)
		return NULL;
	m = Length(search);
	if ((byte)search[0] >= 0x80)
		return (char *)CharByChar((const byte *)text, (const byte *)search, m);
#if WORD_SEARCH
	if (m < 3)
		return (char *)Short((const byte *)text, (const byte *)search, m);
	return (char *)WordSearch((const byte *)text, (const byte *)search, m);
#else
	return (char *)Horspool((const byte *)text, (const byte *)search, m);
#endif
}
