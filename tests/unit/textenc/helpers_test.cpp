// The UTF-8 string helpers: lower-casing, legal characters, cleaning, search
// and selector-keeping copy.
#include <gtest/gtest.h>

#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "support/stricstr_rounds.h"
#include "wyvex_private.h"

#include "latin1case.inc"

namespace
{

std::string lowered(std::string s)
{
	LowerCase(&s[0]);
	return s;
}

TEST(StrToUTF8Size, CountsTheTextBehindASelector)
{
	const struct {
		std::string text;
		dword size;
	} cases[] = {
	        {std::string("", 1), 1},
	        {"abc", 10},
	        {"\x05"
	         "ab",
	         10},
	        {std::string("\x10\x00\x09"
	                     "abcd",
	                     7),
	         22},
	        {"\x1F\x01"
	         "ab",
	         13},
	};
	for (const auto &c : cases) {
		char out[64];
		memset(out, 0x55, sizeof out);
		EXPECT_EQ(StrToUTF8Size(c.text.c_str()), c.size) << c.text;
		StrToUTF8(c.text.c_str(), out, 9);
		EXPECT_LE(strlen(out) + 1, c.size) << c.text;
	}
	EXPECT_EQ(StrToUTF8Size(nullptr), 1u);
}

TEST(LowerCase, EdgeCases)
{
	// clang-format off
	const struct {
		const char *text, *expected;
	} cases[] = {
		{"EUROPE", "europe"},
		{"Mixed Case 123 [@`{]", "mixed case 123 [@`{]"},
		{"\xC4", "\xE4"},                    // Latin-1 Ä
		{"\xDE", "\xDE"},                    // Latin-1 Þ is not in the byte table
		{"\xD7\xF7\xDF", "\xD7\xF7\xDF"},    // ×, ÷ and ß have no case pair here
		{"\xC3\x84\xC3\x9E", "\xC3\xA4\xC3\xBE"},   // UTF-8 ÄÞ
		{"\xC3\x97", "\xC3\x97"},            // UTF-8 ×
		{"\xC4\x80", "\xC4\x80"},            // UTF-8 Ā: outside the tables
		{"\xE2\x82\xAC" "ABC", "\xE2\x82\xAC" "abc"},
		{"\xC3" "A", "\xE3" "a"},           // a lead byte alone is a Latin-1 capital
		{"", ""},
	};
	// clang-format on
	for (const auto &c : cases)
		EXPECT_EQ(lowered(c.text), c.expected) << c.text;
	LowerCase(nullptr);
}

// Against Python's lower(): single bytes are lowered for ASCII and the
// Latin-1 capitals up to 0xDD, two-byte UTF-8 letters up to U+00DE.
TEST(LowerCase, LatinOneLettersAsPythonLowersThem)
{
	for (int b = 1; b < 256; b++) {
		bool lowers = b < 0x80 || (b >= 0xC0 && b <= 0xDD && b != 0xD7);
		std::string text(1, char(b));
		EXPECT_EQ(byte(lowered(text)[0]), lowers ? kLatin1Lower[b] : b) << std::hex << b;
	}
	for (int cp = 0x80; cp < 0x800; cp++) {
		char utf8[3] = {char(0xC0 | (cp >> 6)), char(0x80 | (cp & 0x3F)), 0};
		int want = cp <= 0xDE ? kLatin1Lower[cp] : cp;
		std::string got = lowered(utf8);
		EXPECT_EQ(int(UTF8ToUTF32(got.c_str(), nullptr)), want) << std::hex << cp;
		EXPECT_EQ(got.size(), 2u);
	}
}

TEST(IsLegalChar, ControlAndLineBreakCharactersAreRejected)
{
	// clang-format off
	const struct {
		const char *text;
		int legal;
	} cases[] = {
		{"\x09", 0}, {"\x0A", 0}, {"\x0D", 0}, {"\x01", 0}, {"\x1F", 0},
		{"\x7F", 0}, {"\x81", 0}, {"\x85", 0}, {"\x89", 0}, {"\x8A", 0},
		{"\x8B", 0}, {"\x90", 0}, {"\x93", 0}, {"\x9F", 0}, {"", 0},
		{"\x80", 1}, {"\x91", 1}, {"\x92", 1}, {"\xA0", 1}, {" ", 1},
		{"?", 1},    {"~", 1},    {"\xC2\x85", 1},   // U+0085 as UTF-8
		{"\xC3\xA9", 1}, {"\xE9", 1}, {"\xF0\x9F\x98\x80", 1},
	};
	// clang-format on
	for (const auto &c : cases)
		EXPECT_EQ(isLegalChar(c.text), c.legal) << std::hex << int(byte(c.text[0]));
	EXPECT_EQ(isLegalChar(nullptr), 0);
}

TEST(MakeValidFileName, RemovesRejectedCharacters)
{
	// clang-format off
	const struct {
		const char *text, *expected;
	} cases[] = {
		{"a\tb\nc", "abc"},
		{"\x01\x02" "abc\x7F", "abc"},
		{"caf\xC3\xA9\x85!", "caf\xC3\xA9!"},
		{"\xC2\x85\x8A" "x", "\xC2\x85" "x"},   // UTF-8 U+0085 stays, 0x8A goes
		{"\x80\x91\x92", "\x80\x91\x92"},
		{"\r\n\t", ""},
		{"", ""},
	};
	// clang-format on
	for (const auto &c : cases) {
		std::string s = c.text;
		MakeValidFileName(&s[0]);
		EXPECT_STREQ(s.c_str(), c.expected) << c.text;
	}
	EXPECT_EQ(MakeValidFileName(nullptr), 0);
}

TEST(Stricstr, FindsTheFirstMatchIgnoringASCIICase)
{
	// clang-format off
	const struct {
		std::string text, search;
		int at;   // -1: not found
	} cases[] = {
		{"DefaultRULE=1", "rule=", 7},
		{"DefaultRULE=1", "Default", 0},
		{"DefaultRULE=1", "", -1},
		{"DefaultRULE=1", "rules", -1},
		{"aaab", "AAB", 1},              // a failed candidate is retried one on
		{"DSTStartRule=x\r\nDSTEndRule=y", "dstendrule", 16},
		{"xRULx", "rule", -1},           // the text ends inside the match
		{"caf\xC3\xA9 CAF\xC3\xA9", "caf\xC3\xA9", 0},
		{"\xC3\xA9t\xC3\xA9 X", "\xC3\xA9 x", 3},
		{"\x05" "abc", "B", 2},          // selectors of both are stepped over
		{"abc", "\x05" "C", 2},
		{std::string("\x10\x00\x02" "key", 6), "KEY", 3},
		{"", "a", -1},
	};
	// clang-format on
	for (const auto &c : cases) {
		const char *hit = stricstr(c.text.c_str(), c.search.c_str());
		if (c.at < 0)
			EXPECT_EQ(hit, nullptr) << c.text << " / " << c.search;
		else
			EXPECT_EQ(hit, c.text.c_str() + c.at) << c.text << " / " << c.search;
	}
	EXPECT_EQ(stricstr(nullptr, "a"), nullptr);
	EXPECT_EQ(stricstr("a", nullptr), nullptr);
}

using stricstrcheck::plainSearch;

TEST(Stricstr, FindsWhatTheCandidateSearchFindsInRandomTexts)
{
	stricstrcheck::Rounds r;
	for (int round = 0; round < stricstrcheck::kRounds; round++) {
		r.make(round);
		ASSERT_EQ(stricstr(r.text, r.search), plainSearch(r.text, r.search))
		        << "round " << round << ": " << r.text << " / " << r.search;
	}
}

// A text that ends at the end of a page before one that cannot be read:
// the search reads words at a time and must never touch the next page.
TEST(Stricstr, ReadsNothingAfterATextAtTheEndOfAPage)
{
	const size_t page = size_t(sysconf(_SC_PAGESIZE));
	char *area = static_cast<char *>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE,
	                                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
	ASSERT_NE(area, MAP_FAILED);
	ASSERT_EQ(mprotect(area + page, page, PROT_NONE), 0);
	for (size_t length = 0; length < 300; length++) {
		char *text = area + page - 1 - length;
		for (size_t i = 0; i < length; i++)
			text[i] = "en_001=Text\r\n"[i % 14];
		text[length] = '\0';
		const char *tail = length >= 3 ? text + length - 3 : nullptr;
		EXPECT_EQ(stricstr(text, "bg_046="), nullptr) << length;
		EXPECT_EQ(stricstr(text, "xT\r\r"), nullptr) << length;
		if (tail)
			EXPECT_EQ(stricstr(text, tail), plainSearch(text, tail)) << length;
	}
	munmap(area, 2 * page);
}

// A settings text far longer than what the search looks ahead: the first
// match near its end, after many near misses.
TEST(Stricstr, FindsTheFirstMatchAtTheEndOfALongText)
{
	std::string text;
	for (int language = 0; language < 20; language++)
		for (int n = 0; n < 47; n++) {
			char line[64];
			snprintf(line, sizeof line, "%c%c_%03d=Text %d\r\n", 'a' + language,
			         'a' + (language * 7) % 26, n, n);
			text += line;
		}
	for (const char *key : {"TD_046=", "td_000=", "ta_046=", "td_047=", "aa_000=", "T"}) {
		const char *hit = stricstr(text.c_str(), key);
		EXPECT_EQ(hit, plainSearch(text.c_str(), key)) << key;
		for (size_t start = 1; start < 40; start += 7)
			EXPECT_EQ(stricstr(text.c_str() + start, key),
			          plainSearch(text.c_str() + start, key))
			        << key << " from " << start;
	}
	EXPECT_NE(stricstr(text.c_str(), "TD_046="), nullptr);
}

TEST(StrncpyUC, CopiesTheSelectorAsABlock)
{
	// clang-format off
	const struct {
		std::string source;
		size_t n;
		std::string expected;   // all n bytes of the destination
	} cases[] = {
		{std::string("\x10\x00\x02" "AB", 5), 6, std::string("\x10\x00\x02" "AB\x00", 6)},
		{std::string("\x10\x00\x02" "AB", 5), 4, std::string("\x10\x00\x02" "A", 4)},
		{std::string("\x10\x00\x02" "AB", 5), 2, std::string("\x10\x00", 2)},
		{std::string("\x10\x00\x02", 3), 3, std::string("\x10\x00\x02", 3)},
		{std::string("\x10\x00\x02", 3), 5, std::string("\x10\x00\x02\x00\x00", 5)},
		{"\x1F\x01" "xy", 6, std::string("\x1F\x01" "xy\x00\x00", 6)},
		{"\x05" "Ab", 3, "\x05" "Ab"},   // not terminated, as strncpy
		{"hello", 8, std::string("hello\x00\x00\x00", 8)},
		{"hello", 3, "hel"},
		{"", 3, std::string(3, '\0')},
		// A selector cut short by the end copies only what is there.
		{std::string("\x1F\x00QQ", 4), 4, std::string("\x1F\x00\x00\x00", 4)},
	};
	// clang-format on
	for (const auto &c : cases) {
		char out[16];
		memset(out, 'Z', sizeof out);
		EXPECT_EQ(strncpyUC(out, c.source.data(), c.n), out);
		EXPECT_EQ(std::string(out, c.n), c.expected) << c.n;
		EXPECT_EQ(out[c.n], 'Z') << "wrote past n";
	}
	char out[4];
	EXPECT_EQ(strncpyUC(nullptr, "a", 1), nullptr);
	EXPECT_EQ(strncpyUC(out, nullptr, 1), nullptr);
}

} // namespace
