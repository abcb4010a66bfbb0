// Character-set conversion and the UTF-8 helpers on arbitrary bytes.
// Input: default table, a copy length for strncpyUC, a split point for the
// search text, then the text (it may hold NULs: the selector 0x10 0x00 nn
// does). Every buffer is a heap block of exactly the size the function is
// documented to need, so a write or read past it is caught.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "wyvex_private.h"

namespace
{

// A NUL-terminated heap copy. A text that starts with the selector 0x10 is
// read up to its third byte whatever the second holds (it is normally 0), so
// its block is never shorter than three bytes.
char *heapText(const std::string &bytes)
{
	size_t n = bytes.size() + 1;
	if (!bytes.empty() && (unsigned char)bytes[0] == 0x10 && n < 3)
		n = 3;
	char *p = (char *)std::calloc(n, 1);
	std::memcpy(p, bytes.data(), bytes.size());
	return p;
}

// Every byte of text from 0x80 on starts a valid multi-byte sequence.
bool allUtf8(const char *text)
{
	byte n;
	for (const char *p = text; *p; p += n)
		if (!isUTF8Char(p, &n) && (unsigned char)*p >= 0x80)
			return false;
	return true;
}

void checkConversion(const char *src, byte table)
{
	const char *rest = SkipCharTableBytes(src);
	size_t length = size_t(rest - src) + std::strlen(rest);
	char *out = (char *)std::malloc(3 * length + 1);
	int r = StrToUTF8(src, out, table);
	FUZZ_CHECK(r == 0 || r == 1, "result %d", r);
	if ((unsigned char)src[0] == 0x15) {
		FUZZ_CHECK(r == 0 && std::strcmp(out, src + 1) == 0, "selector 0x15 copies");
	} else {
		FUZZ_CHECK(allUtf8(out), "the converted text is UTF-8");
		bool same = std::strcmp(out, rest) == 0;
		FUZZ_CHECK((r == 0) == same, "result %d but the text was %s", r,
		           same ? "copied" : "changed");
		if (r == 0) {
			int ansi = 1, utf = 0;
			GetStringEncoding(src, &ansi, &utf);
			FUZZ_CHECK(ansi == 0, "a plain copy has no 8-bit characters");
		}
	}
	std::free(out);
}

void checkCharacters(const char *text)
{
	byte n = 0, m = 0, k = 0;
	char again[4];
	for (const char *p = text; *p; p += n) {
		int valid = isUTF8Char(p, &n);
		dword cp = UTF8ToUTF32(p, &m);
		FUZZ_CHECK(n >= 1 && n <= 4 && n == m, "lengths %d and %d", n, m);
		if (!valid) {
			FUZZ_CHECK(n == 1 && cp == (unsigned char)*p,
			           "a single byte decodes as itself");
			continue;
		}
		FUZZ_CHECK(n >= 2, "a valid sequence has %d bytes", n);
		byte len = UTF32ToUTF8(cp, again, &k);
		FUZZ_CHECK(len == k && len >= 1 && len <= 4, "encoded length %d/%d", len, k);
		// Overlong forms are accepted on input; only the shortest form
		// comes back byte for byte.
		if (len == n)
			FUZZ_CHECK(std::memcmp(again, p, n) == 0, "U+%X encodes back", cp);
		else
			FUZZ_CHECK(len < n, "U+%X: %d bytes from %d", cp, len, n);
	}
}

void checkCase(const char *text)
{
	size_t n = std::strlen(text);
	char *once = heapText(std::string(text, n));
	LowerCase(once);
	FUZZ_CHECK(std::strlen(once) == n, "lowering keeps the length");
	for (size_t i = 0; i < n; i++)
		FUZZ_CHECK(once[i] < 'A' || once[i] > 'Z', "ASCII capital left at %zu", i);
	char *twice = heapText(std::string(once, n));
	LowerCase(twice);
	FUZZ_CHECK(std::strcmp(once, twice) == 0, "lowering twice changes nothing more");
	std::free(once);
	std::free(twice);
}

void checkCleaning(const char *text)
{
	size_t n = std::strlen(text);
	char *clean = heapText(std::string(text, n));
	MakeValidFileName(clean);
	FUZZ_CHECK(std::strlen(clean) <= n, "cleaning never lengthens");
	byte k;
	for (const char *p = clean; *p; p += k) {
		FUZZ_CHECK(isLegalChar(p), "illegal character 0x%02x left", (unsigned char)*p);
		isUTF8Char(p, &k);
	}
	std::string before = clean;
	MakeValidFileName(clean);
	FUZZ_CHECK(before == clean, "cleaning twice changes nothing more");
	std::free(clean);
}

void checkSearch(const char *text, const char *search)
{
	// The search runs behind the selector, which may hold a NUL.
	const char *end = SkipCharTableBytes(text);
	end += std::strlen(end);
	char *hit = stricstr(text, search);
	if (hit) {
		FUZZ_CHECK(hit >= text && hit < end, "match outside the text");
		const char *s = SkipCharTableBytes(search);
		size_t m = std::strlen(s);
		FUZZ_CHECK(std::strlen(hit) >= m && strncasecmp(hit, s, m) == 0,
		           "the match is the search text");
	}
	const char *self = SkipCharTableBytes(text);
	if (*self)
		FUZZ_CHECK(stricstr(text, text) == self, "a text finds itself at its start");
}

void checkCopy(const char *src, size_t n)
{
	char *dst = (char *)std::malloc(n ? n : 1);
	FUZZ_CHECK(strncpyUC(dst, src, n) == dst, "the destination comes back");
	size_t selector = size_t(SkipCharTableBytes(src) - src);
	if (selector == 0 && n > 0) {
		size_t len = std::strlen(src);
		size_t copied = len < n ? len : n;
		FUZZ_CHECK(std::memcmp(dst, src, copied) == 0, "the text is copied");
		for (size_t i = copied; i < n; i++)
			FUZZ_CHECK(dst[i] == 0, "padding at %zu", i);
	} else if (selector > 0) {
		size_t block = selector < n ? selector : n;
		FUZZ_CHECK(std::memcmp(dst, src, block) == 0, "the selector is copied as a block");
	}
	std::free(dst);
}

// From every byte of a text that starts with a byte of another form than
// 10xxxxxx (the search back has no lower bound of its own): the start of the
// character, with only continuation bytes between it and the position.
void checkCharacterStart(const char *text)
{
	std::string bytes = std::string("A") + text;
	const char *first = bytes.c_str();
	for (size_t i = 0; i < bytes.size(); i++) {
		const char *start = FMUC_FindUTF8Start(first + i);
		FUZZ_CHECK(start >= first && start <= first + i, "start outside the text");
		FUZZ_CHECK(((byte)*start & 0xC0) != 0x80, "the start is a continuation byte");
		for (const char *p = start + 1; p <= first + i; p++)
			FUZZ_CHECK(((byte)*p & 0xC0) == 0x80, "a character start was stepped over");
	}
	FUZZ_CHECK(!FMUC_FindUTF8Start(nullptr), "null for null");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
	fuzz::setUp(sim::Config());
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size < 3)
		return 0;
	fuzz::fresh();
	byte table = data[0];
	size_t copyLength = data[1];
	size_t split = data[2];
	std::string bytes((const char *)data + 3, size - 3);
	char *text = heapText(bytes);
	char *search = heapText(split < bytes.size() ? bytes.substr(split) : std::string());

	checkConversion(text, table);
	checkCharacters(SkipCharTableBytes(text));
	checkCase(text);
	checkCleaning(text);
	checkSearch(text, search);
	checkCopy(text, copyLength);
	checkCharacterStart(text);

	std::free(text);
	std::free(search);
	return 0;
}
