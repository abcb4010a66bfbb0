// Conversion of 8-bit text to UTF-8: the tables chosen by selectors and
// defaults, accent composition, and random strings against Python's codecs
// and iconv (tests/oracles/charsets.py).
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "disk.h"
#include "wyvex_private.h"

#include "charsets.inc"

namespace
{

struct Converted {
	std::string text; // up to the first NUL
	int result;
};

// Converts into a buffer of exactly three bytes per source byte plus one,
// followed by guard bytes that must stay untouched.
Converted convert(const std::string &source, int table)
{
	const size_t room = 3 * source.size() + 1;
	std::vector<char> out(room + 16, '\x5A');
	int result = StrToUTF8(source.c_str(), out.data(), byte(table));
	for (size_t i = room; i < out.size(); i++)
		EXPECT_EQ(out[i], '\x5A') << "written past the room at " << i;
	return {std::string(out.data()), result};
}

std::string hex(const std::string &s)
{
	static const char digits[] = "0123456789abcdef";
	std::string out;
	for (unsigned char c : s) {
		out += digits[c >> 4];
		out += digits[c & 15];
		out += ' ';
	}
	return out;
}

using StrToUTF8Test = SimDiskTest;

TEST_F(StrToUTF8Test, RandomStringsMatchTheOracle)
{
	for (const StrCase &c : kStrCases) {
		std::string source(c.source, size_t(c.sourceLength));
		Converted got = convert(source, c.defaultTable);
		EXPECT_EQ(hex(got.text), hex(c.expected))
		        << "table " << c.table << ", default " << c.defaultTable << ", source "
		        << hex(source);
		EXPECT_EQ(got.result, c.converted) << hex(source);
	}
	// Only unknown accent pairs are logged, and there are none here.
	EXPECT_EQ(logText(), "");
}

// Long random texts, built from pieces whose conversion the oracle gives one
// by one: runs of ASCII, 8-bit bytes (the UTF-8 of kByteUTF8, a NUL where the
// table has no character), UTF-8 characters (kept), accent pairs known and
// unknown, lead bytes followed by too few continuation bytes (no sequence:
// each byte by the table) and a lone accent at the end. No piece forms a
// UTF-8 sequence with the next. Lengths run past where the conversion
// changes its walk for long texts, so both walks and their seam are held to
// the same oracle, byte for byte up to the terminator, within the room of
// three bytes per source byte plus one.
class LongText
{
      public:
	explicit LongText(uint32_t seed) : rng_(seed)
	{
	}

	struct Text {
		std::string source, expected, log;
		int table, converted;
	};

	Text make()
	{
		Text t{};
		const int tables[] = {0, 0,  0,  1,  2,  3,  4,  5,  6,  7,  8,
		                      9, 10, 11, 12, 13, 14, 15, 16, 17, 255};
		t.table = tables[pick(sizeof tables / sizeof *tables)];
		row_ = t.table <= 16 ? t.table : 0;
		compose_ = t.table == 0;
		int defaultTable = t.table;
		// A selector that names the table, now and then (0x10 0x00 0x00
		// would be a text that ends inside its selector).
		if (t.table != 0 && pick(4) == 0) {
			if (t.table >= 5 && t.table <= 15 && pick(2)) {
				t.source += char(t.table - 4);
			} else {
				t.source += '\x10';
				t.source += char(pick(2) ? 0 : 1 + pick(255));
				t.source += char(t.table);
			}
			defaultTable = int(pick(256));
		}
		t.table = defaultTable;
		const size_t length = pick(pick(8) == 0 ? 40 : 420);
		lastLead_ = false;
		while (t.source.size() < length)
			piece(&t);
		if (compose_ && pick(50) == 0) {
			byte accent = byte(0xC1 + pick(15));
			t.source += char(accent);
			t.log += logLine(accent, 0);
			t.converted = 1;
		}
		return t;
	}

      private:
	std::mt19937 rng_;
	int row_ = 0;
	bool compose_ = false;
	bool lastLead_ = false;

	uint32_t pick(uint32_t n)
	{
		return uint32_t(rng_() % n);
	}

	static std::string logLine(byte a, byte b)
	{
		char line[80];
		std::snprintf(line, sizeof line,
		              "StrToUTF8: ISO6937 diacritical char %2.2x %2.2x has been ignored\n",
		              a, b);
		return line;
	}

	// A byte of 0x80 or above that stands for itself in the table, and
	// what the table makes of it.
	void eightBit(Text *t, byte b)
	{
		t->source += char(b);
		const char *utf8 = kByteUTF8[row_][b - 0x80];
		t->expected += *utf8 ? std::string(utf8) : std::string(1, '\0');
		t->converted = 1;
		lastLead_ = b >= 0xC0;
	}

	byte eightBitByte()
	{
		for (;;) {
			byte b = byte(0x80 + pick(128));
			if (lastLead_ && b < 0xC0)
				continue;
			if (compose_ && b >= 0xC0 && b <= 0xCF)
				continue;
			return b;
		}
	}

	void piece(Text *t)
	{
		switch (pick(compose_ ? 12 : 10)) {
		case 0:
		case 1:
		case 2:
		case 3: { // a run of ASCII, short or long
			size_t n = 1 + pick(pick(4) == 0 ? 80 : 8);
			for (size_t i = 0; i < n; i++) {
				char c = char(0x20 + pick(0x5F));
				t->source += c;
				t->expected += c;
			}
			lastLead_ = false;
			break;
		}
		case 4:
		case 5:
		case 6:
			eightBit(t, eightBitByte());
			break;
		case 7: { // one UTF-8 character, kept as it is
			static const uint32_t tops[] = {0x7FF, 0xFFFF, 0x10FFFF};
			uint32_t top = tops[pick(3)], cp;
			do
				cp = 0x80 + pick(top - 0x7F);
			while (cp >= 0xD800 && cp <= 0xDFFF);
			char buf[4];
			byte n = UTF32ToUTF8(cp, buf, nullptr);
			t->source.append(buf, n);
			t->expected.append(buf, n);
			lastLead_ = false;
			break;
		}
		case 8: { // a lead byte with too few continuation bytes: no sequence
			if (lastLead_ || (compose_ && pick(2))) {
				eightBit(t, eightBitByte());
				break;
			}
			byte lead = pick(2) ? byte(0xE0 + pick(16)) : byte(0xF0 + pick(8));
			eightBit(t, lead);
			size_t conts = lead >= 0xF0 ? 1 + pick(2) : 1;
			for (size_t i = 0; i < conts; i++) {
				lastLead_ = false;
				eightBit(t, byte(0x80 + pick(0x40)));
			}
			// What follows must not continue the sequence.
			t->source += ' ';
			t->expected += ' ';
			lastLead_ = false;
			break;
		}
		case 9: // C1 control bytes and the letters of the table, densely
			for (int i = 0; i < 6; i++)
				eightBit(t, eightBitByte());
			break;
		case 10:
		case 11: { // an accent pair: known, or now and then not
			if (pick(400) == 0) {
				byte accent = byte(0xC5 + pick(3)), base = byte('a' + pick(26));
				t->source += char(accent);
				t->source += char(base);
				t->log += logLine(accent, base);
			} else {
				const AccentPair &p = kAccentPairs[pick(53)];
				t->source += char(p.accent);
				t->source += char(p.base);
				t->expected += p.utf8;
			}
			t->converted = 1;
			lastLead_ = false;
			break;
		}
		}
	}
};

TEST_F(StrToUTF8Test, LongRandomTextsMatchTheOracle)
{
	LongText gen(37);
	std::string expectedLog;
	int failures = 0;
	for (int i = 0; i < 200000 && failures < 5; i++) {
		LongText::Text t = gen.make();
		const size_t room = 3 * t.source.size() + 1;
		std::vector<char> out(room + 16, '\x5A');
		int result = StrToUTF8(t.source.c_str(), out.data(), byte(t.table));
		std::string got(out.data(), std::min(room, t.expected.size() + 1));
		std::string want = t.expected + '\0';
		bool guards = std::all_of(out.begin() + long(room), out.end(),
		                          [](char c) { return c == '\x5A'; });
		if (got != want || result != t.converted || !guards) {
			ADD_FAILURE()
			        << "table " << t.table << ", source " << hex(t.source) << "\n got "
			        << hex(got) << "\nwant " << hex(want) << "\nresult " << result
			        << (guards ? "" : ", written past the room");
			failures++;
		}
		expectedLog += t.log;
	}
	std::string messages = std::regex_replace(
	        logText(), std::regex("(^|\n)\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d "), "$1");
	messages = std::regex_replace(messages, std::regex("\r"), "");
	EXPECT_EQ(messages, expectedLog);
}

// The other helpers step over the same selectors, the real 0x10 0x00 N with
// its NUL among them: each sees the text behind the selector.
TEST_F(StrToUTF8Test, EveryHelperStepsOverTheOraclesSelectors)
{
	for (const StrCase &c : kStrCases) {
		const std::string source(c.source, size_t(c.sourceLength));
		const char *s = source.c_str();
		const char *text = s + c.selectorLength;
		SCOPED_TRACE(hex(source));
		EXPECT_EQ(SkipCharTableBytes(s), text);
		EXPECT_EQ(StrToUTF8Size(s), dword(3 * c.sourceLength + 1));
		int ansi = -1, utf = -1;
		GetStringEncoding(s, &ansi, &utf);
		EXPECT_EQ(ansi, c.hasAnsi);
		EXPECT_EQ(utf, c.hasUTF);
		EXPECT_EQ(stricstr(s, text), text);
		std::vector<char> copy(source.size() + 2, 'Z');
		strncpyUC(copy.data(), s, copy.size());
		EXPECT_EQ(hex(std::string(copy.data(), copy.size())),
		          hex(source + std::string(2, '\0')));
	}
}

TEST_F(StrToUTF8Test, WorkedExamples)
{
	// clang-format off
	const struct {
		const char *source;
		int table;
		const char *expected;
		int result;
	} cases[] = {
		{"\x05K\xFD", 0, "K\xC4\xB1", 1},     // 8859-9: dotless i
		{"\xC2" "e", 0, "\xC3\xA9", 1},       // acute + e composes to é
		{"\xC2" "e", 9, "\xC3\x82" "e", 1},   // no composition outside table 0
		{"\xC2" "e", 12, "\xCC\x81" "e", 1},  // 12: ISO 6937, the accent alone
		{"\xC3\xA9", 0, "\xC3\xA9", 0},       // valid UTF-8 is copied
		{"\xC3\xA9", 7, "\xC3\xA9", 0},
		{"caf\xC3\xA9 \xE9", 1, "caf\xC3\xA9 \xC3\xA9", 1},
		{"\xA4", 0, "\xE2\x82\xAC", 1},       // the euro sign of ISO 6937
		{"\xA4x", 7, "", 1},                  // unassigned in 8859-7:1987
		{"ab\xA6" "cd", 0, "ab", 1},          // unassigned: the visible text ends
		{"\x85\x9F", 3, "\xC2\x85\xC2\x9F", 1},   // C1 controls map to themselves
		{"plain ASCII", 0, "plain ASCII", 0},
		{"", 0, "", 0},
		// The accent takes the next byte even when it starts a UTF-8 letter.
		{"\xC5\xC3\xA9", 0, "\xE2\x80\x98", 1},
	};
	// clang-format on
	for (const auto &c : cases) {
		Converted got = convert(c.source, c.table);
		EXPECT_EQ(hex(got.text), hex(c.expected)) << hex(c.source) << " table " << c.table;
		EXPECT_EQ(got.result, c.result) << hex(c.source) << " table " << c.table;
	}
}

// A selector picks the table just as the same table given as the default
// does; the random strings check what each table gives.
TEST_F(StrToUTF8Test, SelectorsChooseTheTable)
{
	const std::string payload = "\xC2"
	                            "e\xE9\xB4\xA4\xD0";
	struct Case {
		std::string selector;
		int defaultTable;
		int table;
	};
	std::vector<Case> cases;
	for (int s = 0x01; s <= 0x0B; s++)
		for (int def : {0, 3})
			cases.push_back({std::string(1, char(s)), def, s + 4});
	for (int s = 0x0C; s <= 0x1E; s++)
		if (s != 0x10 && s != 0x15)
			for (int def : {0, 2, 12, 200})
				cases.push_back({std::string(1, char(s)), def, def});
	for (int t : {1, 2, 12, 16, 17, 255})
		cases.push_back({std::string("\x10\x00", 2) + char(t), 0, t});
	cases.push_back({"\x10\x47\x05", 0, 5}); // the second byte is ignored
	for (int def : {0, 5, 12})
		cases.push_back({"\x1F\x01", def, def});
	for (const Case &c : cases) {
		Converted viaSelector = convert(c.selector + payload, c.defaultTable);
		Converted viaDefault = convert(payload, c.table);
		EXPECT_EQ(hex(viaSelector.text), hex(viaDefault.text))
		        << "selector " << hex(c.selector) << "default " << c.defaultTable;
		EXPECT_EQ(viaSelector.result, 1);
	}
	// Composition is table 0 only: 0x10 0x00 0x0C gives table 12.
	EXPECT_NE(convert(std::string("\x10\x00\x0C", 3) + payload, 0).text,
	          convert(payload, 0).text);
}

TEST_F(StrToUTF8Test, UTF8SelectorCopiesTheRest)
{
	Converted got = convert("\x15"
	                        "Gr\xC3\xBC\xC3\x9F"
	                        "e \xE9",
	                        0);
	EXPECT_EQ(got.text, "Gr\xC3\xBC\xC3\x9F"
	                    "e \xE9");
	EXPECT_EQ(got.result, 0);
}

// The bytes behind the terminating NUL ("QQ") must not be converted.
TEST_F(StrToUTF8Test, SourceEndingInsideItsSelectorGivesEmptyText)
{
	// clang-format off
	const std::string sources[] = {
		std::string("\x10\x00\x00QQ", 5),   // no table number
		std::string("\x10\x41\x00QQ", 5),
		std::string("\x1F\x00QQ", 4),
		std::string("\x01\x00QQ", 4),
		std::string("\x15\x00QQ", 4),
		std::string("\x00QQ", 3),             // empty text
	};
	// clang-format on
	for (const std::string &s : sources) {
		char out[16];
		memset(out, 'x', sizeof out);
		EXPECT_EQ(StrToUTF8(s.data(), out, 0), 0) << hex(s);
		EXPECT_EQ(out[0], 0) << hex(s);
	}
}

TEST_F(StrToUTF8Test, NullArgumentsConvertNothing)
{
	char out[4] = "abc";
	EXPECT_EQ(StrToUTF8(nullptr, out, 0), 0);
	EXPECT_STREQ(out, "abc");
	EXPECT_EQ(StrToUTF8("x", nullptr, 0), 0);
}

TEST_F(StrToUTF8Test, EveryAccentPairIsComposedOrDroppedWithALogLine)
{
	std::vector<int> bases;
	for (int b = 0x20; b <= 0x7E; b++)
		bases.push_back(b);
	for (int b : {0x01, 0x0A, 0xC0, 0xC3, 0xFF})
		bases.push_back(b);
	std::set<std::pair<int, int>> known;
	for (const AccentPair &p : kAccentPairs)
		known.insert({p.accent, p.base});

	std::string expectedLog;
	for (int accent = 0xC0; accent <= 0xCF; accent++) {
		for (int base : bases) {
			const char source[] = {char(accent), char(base), 'z', 0};
			Converted got = convert(source, 0);
			std::string letter;
			for (const AccentPair &p : kAccentPairs)
				if (p.accent == accent && p.base == base)
					letter = p.utf8;
			EXPECT_EQ(hex(got.text), hex(letter + "z")) << hex(source);
			EXPECT_EQ(got.result, 1);
			if (!known.count({accent, base})) {
				char line[80];
				snprintf(line, sizeof line,
				         "StrToUTF8: ISO6937 diacritical char %02x %02x has been "
				         "ignored\r\n",
				         accent, base);
				expectedLog += line;
			}
		}
	}
	EXPECT_EQ(known.size(), 53u);
	// Each log line is a time stamp, a blank and the message.
	std::string log = logText();
	std::string messages = std::regex_replace(
	        log, std::regex("(^|\n)\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d "), "$1");
	EXPECT_EQ(messages, expectedLog);
}

TEST_F(StrToUTF8Test, DroppedPairIsLoggedAndEchoedToTheConsole)
{
	Converted got = convert("\xC5"
	                        "a",
	                        0);
	EXPECT_EQ(got.text, "");
	EXPECT_EQ(got.result, 1);
	std::smatch m;
	std::string log = logText();
	EXPECT_TRUE(std::regex_match(
	        log, m,
	        std::regex("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d StrToUTF8: ISO6937 "
	                   "diacritical char c5 61 has been ignored\r\n")))
	        << log;
	bool echoed = false;
	for (const std::string &line : sim::console())
		if (line.find(
		            "WYVEX - StrToUTF8: ISO6937 diacritical char c5 61 has been ignored") !=
		    std::string::npos)
			echoed = true;
	EXPECT_TRUE(echoed);
}

TEST_F(StrToUTF8Test, AccentAtTheEndIsDroppedAndEndsTheText)
{
	const char source[] = "ab\xC2\0QQ"; // nothing behind the NUL is read
	char out[32];
	EXPECT_EQ(StrToUTF8(source, out, 0), 1);
	EXPECT_STREQ(out, "ab");
	EXPECT_NE(logText().find("diacritical char c2 00 has been ignored\r\n"), std::string::npos)
	        << logText();
}

TEST_F(StrToUTF8Test, WorstCaseFillsExactlyTheRoom)
{
	// Every byte becomes three: the euro sign of ISO 6937.
	std::string source(50, '\xA4');
	Converted got = convert(source, 0);
	std::string euros;
	for (int i = 0; i < 50; i++)
		euros += "\xE2\x82\xAC";
	EXPECT_EQ(got.text, euros);
}

} // namespace
