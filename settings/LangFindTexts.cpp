#include <stddef.h>
#include <string.h>

#include "wyvex_private.h"

/* While the pass runs, the value of a number is the offset of its text, or
 * one of these. The file's text is below INI_MAX_FILE bytes long, so no
 * offset reaches either. */
#define OWN_EMPTY 0x7FFFFFFFu /* own key found with nothing: the fallback's first decides */
#define FALLBACK 0x80000000u  /* a fallback text, until the own key is found */
#define FIRST_EQUALS 6        /* "xx_000": the shortest key before its "=" */
#define PAST_KEY 7            /* "xx_000=": a byte no key can hold is passed by that much */

static byte AsciiLower(byte c)
{
	return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

static int IsDigit(byte c)
{
	return c >= '0' && c <= '9';
}

static int IsCode(const char *code)
{
	return code && code[0] >= 'a' && code[0] <= 'z' && code[1] >= 'a' && code[1] <= 'z' &&
	       !code[2];
}

static void SkipLetter(byte *skip, byte letter, byte distance)
{
	if (skip[letter] > distance)
		skip[letter] = skip[letter - ('a' - 'A')] = distance;
}

/* How far on the next "=" that can end a key lies, by the byte under the
 * look: right here for "=", one on for a digit (the key's last), four for
 * "_", five and six for the code's letters; a byte that no key holds lets the
 * look jump a whole shortest key. */
static void MakeSkips(byte *skip, const char *language, const char *fallback)
{
	int c;

	memset(skip, PAST_KEY, 256);
	for (c = '0'; c <= '9'; c++)
		skip[c] = 1;
	skip[(byte)'_'] = 4;
	skip[(byte)'='] = 0;
	SkipLetter(skip, (byte)language[1], 5);
	SkipLetter(skip, (byte)language[0], 6);
	if (fallback) {
		SkipLetter(skip, (byte)fallback[1], 5);
		SkipLetter(skip, (byte)fallback[0], 6);
	}
}

/* The first key of the own language decides, unless its value is empty:
 * then the fallback's first does, found before or after it. */
static void NoteOwn(dword *found, dword value, int empty)
{
	if (*found == OWN_EMPTY || (*found && !(*found & FALLBACK)))
		return;
	if (!empty)
		*found = value;
	else
		*found = *found ? *found & ~FALLBACK : OWN_EMPTY;
}

/* The fallback's first key, kept until the own language's first is found. */
static void NoteFallback(dword *found, dword value)
{
	if (*found == OWN_EMPTY)
		*found = value;
	else if (!*found)
		*found = value | FALLBACK;
}

static int IsKeyOf(const char *key, const char *code)
{
	return code && AsciiLower((byte)key[0]) == (byte)code[0] &&
	       AsciiLower((byte)key[1]) == (byte)code[1];
}

/* The number of digits between "_" and the "=" at equals: three, or with
 * more than 1000 texts up to six. 0 when there is no "_" in reach; the
 * digits themselves are checked later, since few keys get that far. */
static size_t DigitsBefore(const char *text, const char *equals, dword count)
{
	size_t n, most = count > 1000 ? 6 : 3;

	for (n = 3; n <= most && (size_t)(equals - text) >= n + 3; n++)
		if (equals[-(ptrdiff_t)n - 1] == '_')
			return n;
	return 0;
}

/* The number the n digits give as "%3.3d" writes it (three digits, or more
 * without a leading zero); count when they are not such a number. */
static dword NumberOf(const char *digits, size_t n, dword count)
{
	dword number = 0;
	size_t i;

	if (n > 3 && digits[0] == '0')
		return count;
	for (i = 0; i < n; i++) {
		if (!IsDigit((byte)digits[i]))
			return count;
		number = number * 10 + (dword)(digits[i] - '0');
	}
	return number < count ? number : count;
}

/* The "=" at equals ends a key when digits follow "_" and a code before it:
 * the same place the search for that key would stop at, since no key holds a
 * second "=". A "#" or ";" just before the key disables it. */
static void LookAt(const char *text, const char *equals, const char *language, const char *fallback,
                   dword count, dword *found)
{
	size_t digits = DigitsBefore(text, equals, count);
	const char *key = equals - digits - 3;
	dword number, value;
	int own;

	if (!digits)
		return;
	own = IsKeyOf(key, language);
	if (!own && !IsKeyOf(key, fallback))
		return;
	number = NumberOf(key + 3, digits, count);
	if (number == count || (key > INIBuffer && (key[-1] == '#' || key[-1] == ';')))
		return;
	value = (dword)(equals + 1 - INIBuffer);
	if (own)
		NoteOwn(&found[number], value, equals[1] == '\r' || equals[1] == '\n');
	else
		NoteFallback(&found[number], value);
}

/* The two letters of each code, 0 for no fallback: "x | 0x20" is a code's
 * letter only for that letter in either case, and never 0. */
typedef struct {
	byte own0, own1, fallback0, fallback1;
} Codes;

/* With three digits, as "%3.3d" writes a number below 1000, a key of either
 * language stands exactly six bytes before its "=": the quick test that
 * passes over the keys of the other languages, nearly every "=" of the file,
 * before the full look. */
static int OfEitherCode(const char *text, const char *equals, Codes codes)
{
	byte a, b;

	if (equals - text < 6 || equals[-4] != '_')
		return 0;
	a = (byte)equals[-6] | 0x20;
	b = (byte)equals[-5] | 0x20;
	return (a == codes.own0 && b == codes.own1) ||
	       (a == codes.fallback0 && b == codes.fallback1);
}

/* One look at the file in place of two searches per text: the leftmost
 * enabled key of each number, in either case, wherever it stands (inside a
 * longer key or another setting's value too), is the one the search for
 * that key finds. The look needs the text to end with a line end, as
 * INIOpenFile leaves it: a value then always has its line end, and a key
 * found with an empty value is final. */
int LangFindTexts(const char *language, const char *fallback, dword count, dword *found)
{
	byte skip[256];
	Codes codes;
	const char *text;
	const byte *p, *quick, *end;
	size_t length;
	dword i;

	if (!INIBuffer || !found || !IsCode(language) || (fallback && !IsCode(fallback)))
		return 0;
	text = SkipCharTableBytes(INIBuffer);
	length = strlen(text);
	if (length && text[length - 1] != '\r' && text[length - 1] != '\n')
		return 0;
	if (fallback && !strcmp(fallback, language))
		fallback = NULL;

	TAP_MemSet(found, 0, count * sizeof(dword));
	MakeSkips(skip, language, fallback);
	codes.own0 = (byte)language[0];
	codes.own1 = (byte)language[1];
	codes.fallback0 = fallback ? (byte)fallback[0] : 0;
	codes.fallback1 = fallback ? (byte)fallback[1] : 0;
	/* Four moves of at most PAST_KEY each stay inside the text while p is
	 * below quick; a "=" stops them, as it moves by 0. The look moves a
	 * pointer, one addition a move fewer than an index into the text. */
	end = (const byte *)text + length;
	quick = (const byte *)text + (length > 4 * PAST_KEY ? length - 4 * PAST_KEY : 0);
	for (p = (const byte *)text + FIRST_EQUALS; p < end;) {
		while (p < quick) {
			p += skip[*p];
			p += skip[*p];
			p += skip[*p];
			p += skip[*p];
			if (!skip[*p])
				break;
		}
		if (p >= end)
			break;
		if (skip[*p]) {
			p += skip[*p];
			continue;
		}
		if (count > 1000 || OfEitherCode(text, (const char *)p, codes))
			LookAt(text, (const char *)p, language, fallback, count, found);
		p += PAST_KEY;
	}
	for (i = 0; i < count; i++)
		found[i] = found[i] == OWN_EMPTY ? 0 : found[i] & ~FALLBACK;
	return 1;
}
