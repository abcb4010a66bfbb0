// Single UTF-8 characters against Python's codec (tests/oracles/utf8.py),
// selectors, string classification and the firmware kind.
#include <gtest/gtest.h>

#include <string.h>

#include <memory>
#include <string>

#include "disk.h"
#include "wyvex_private.h"

#include "utf8.inc"

namespace
{

TEST(UTF8, EncodeMatchesPython)
{
	for (const EncodeCase &c : kEncodeCases) {
		char out[8];
		memset(out, 0x5A, sizeof out);
		byte length = 0;
		EXPECT_EQ(UTF32ToUTF8(c.codePoint, out, &length), c.length)
		        << std::hex << c.codePoint;
		EXPECT_EQ(length, c.length);
		EXPECT_EQ(std::string(out, size_t(c.length)), std::string(c.utf8))
		        << std::hex << c.codePoint;
		EXPECT_EQ(out[c.length], 0x5A) << "wrote more than the length";
		// Without a buffer only the length comes back.
		EXPECT_EQ(UTF32ToUTF8(c.codePoint, nullptr, nullptr), c.length);
	}
}

TEST(UTF8, DecodeMatchesPython)
{
	for (const DecodeCase &c : kDecodeCases) {
		byte length = 0;
		EXPECT_EQ(UTF8ToUTF32(c.bytes, &length), c.codePoint) << c.bytes;
		EXPECT_EQ(length, c.length) << c.bytes;
		length = 0;
		EXPECT_EQ(isUTF8Char(c.bytes, &length), c.valid) << c.bytes;
		EXPECT_EQ(length, c.length) << c.bytes;
		EXPECT_EQ(UTF8ToUTF32(c.bytes, nullptr), c.codePoint);
		EXPECT_EQ(isUTF8Char(c.bytes, nullptr), c.valid);
	}
}

// Forms Python refuses but the receiver's text accepts: overlong encodings,
// surrogates and values above U+10FFFF decode by their bits.
TEST(UTF8, LaxFormsDecodeByTheirBits)
{
	// clang-format off
	const struct {
		const char *bytes;
		dword codePoint;
		byte length;
	} cases[] = {
		{"\xC0\x80", 0x0, 2},
		{"\xC1\xBF", 0x7F, 2},
		{"\xE0\x80\x80", 0x0, 3},
		{"\xF0\x80\x80\x80", 0x0, 4},
		{"\xED\xB0\x80", 0xDC00, 3},
		{"\xF4\x90\x80\x80", 0x110000, 4},
		{"\xF7\xBF\xBF\xBF", 0x1FFFFF, 4},
	};
	// clang-format on
	for (const auto &c : cases) {
		byte length = 0;
		EXPECT_EQ(UTF8ToUTF32(c.bytes, &length), c.codePoint) << c.bytes;
		EXPECT_EQ(length, c.length);
		EXPECT_EQ(isUTF8Char(c.bytes, nullptr), 1);
	}
	// Encoding keeps 21 bits, so up to U+1FFFFF round-trips.
	char out[4];
	EXPECT_EQ(UTF32ToUTF8(0x1FFFFF, out, nullptr), 4);
	EXPECT_EQ(std::string(out, 4), "\xF7\xBF\xBF\xBF");
	EXPECT_EQ(UTF32ToUTF8(0x110000, out, nullptr), 4);
	EXPECT_EQ(std::string(out, 4), "\xF4\x90\x80\x80");
	// Bits above the 21 are dropped rather than spoiling the lead byte.
	EXPECT_EQ(UTF32ToUTF8(0xFFFFFFFF, out, nullptr), 4);
	EXPECT_EQ(std::string(out, 4), "\xF7\xBF\xBF\xBF");
}

TEST(UTF8, NullPointerIsOneByteOfNothing)
{
	byte length = 0;
	EXPECT_EQ(isUTF8Char(nullptr, &length), 0);
	EXPECT_EQ(length, 1);
	length = 0;
	EXPECT_EQ(UTF8ToUTF32(nullptr, &length), 0u);
	EXPECT_EQ(length, 1);
}

// A sequence cut short by the end of the string is not read past its NUL:
// the bytes behind the NUL would complete it.
TEST(UTF8, ShortSequenceAtTheEndDoesNotReadPastTheNul)
{
	const char buffers[][5] = {
	        {'\xC3', 0, '\xA9'},
	        {'\xE2', '\x82', 0, '\xAC'},
	        {'\xF0', '\x9F', '\x98', 0, '\x80'},
	};
	for (const char *b : buffers) {
		byte length = 0;
		EXPECT_EQ(isUTF8Char(b, &length), 0);
		EXPECT_EQ(length, 1);
		EXPECT_EQ(UTF8ToUTF32(b, nullptr), dword(byte(b[0])));
	}
}

TEST(SkipCharTableBytes, StepsOverEachSelectorForm)
{
	// clang-format off
	const struct {
		std::string text;
		size_t skipped;
	} cases[] = {
		{"Abc", 0},
		{" x", 0},
		{std::string("\x00" "A", 2), 0},
		{"\x01" "A", 1},
		{"\x09" "A", 1},   // a tab is a selector byte too
		{"\x0B" "A", 1},
		{"\x15" "A", 1},
		{"\x1E" "A", 1},
		{std::string("\x10\x00\x02" "A", 4), 3},
		{"\x10\x41\x05" "A", 3},
		{"\x1F\x01" "A", 2},
		// A NUL as the table byte ends the text inside its selector.
		{std::string("\x1F\x00", 2), 1},
		{std::string("\x10\x00\x00", 3), 2},
		{std::string("\x10\x41\x00", 3), 2},
		{std::string("\x01\x00", 2), 1},
	};
	// clang-format on
	for (const auto &c : cases) {
		const char *t = c.text.data();
		EXPECT_EQ(SkipCharTableBytes(t), t + c.skipped) << int(byte(t[0]));
	}
	EXPECT_EQ(SkipCharTableBytes(nullptr), nullptr);
}

// A text that ends inside its selector, once in a block of exactly its size
// (AddressSanitizer sees any read past it) and once followed by other text,
// as in the language loader's block: nothing of the next text may show. A
// text that starts with 0x10 holds its three selector bytes.
TEST(TextEnd, NothingBehindTheSelectorIsRead)
{
	const std::string tail = "Secr\xE9t";
	// clang-format off
	const std::string blocks[] = {   // each with its NUL
		std::string("\x10\x00\x00", 3),
		std::string("\x10\x41\x00", 3),
		std::string("\x1F\x00", 2),
		std::string("\x05\x00", 2),
		std::string("", 1),
	};
	// clang-format on
	for (const std::string &block : blocks) {
		std::unique_ptr<char[]> exact(new char[block.size()]);
		memcpy(exact.get(), block.data(), block.size());
		std::string followed = block + tail;
		for (const char *t : {(const char *)exact.get(), followed.c_str()}) {
			SCOPED_TRACE(testing::Message()
			             << "block of " << block.size() << " bytes, "
			             << (t == exact.get() ? "exact" : "followed"));
			const char *rest = SkipCharTableBytes(t);
			EXPECT_LT(rest, t + block.size());
			EXPECT_EQ(*rest, 0);
			char out[64];
			memset(out, 'Z', sizeof out);
			EXPECT_EQ(StrToUTF8(t, out, 0), 0);
			EXPECT_STREQ(out, "");
			EXPECT_LE(StrToUTF8Size(t), 3 * block.size() + 1);
			int ansi = -1, utf = -1;
			GetStringEncoding(t, &ansi, &utf);
			EXPECT_EQ(ansi, 0);
			EXPECT_EQ(utf, 0);
			EXPECT_EQ(stricstr(t, "ecr"), nullptr);
			EXPECT_EQ(stricstr(followed.c_str() + block.size(), t), nullptr);
			memset(out, 'Z', sizeof out);
			strncpyUC(out, t, 12);
			EXPECT_EQ(std::string(out, size_t(rest - t)),
			          std::string(t, size_t(rest - t)));
			EXPECT_EQ(std::string(out + (rest - t), 12 - size_t(rest - t)),
			          std::string(12 - size_t(rest - t), '\0'));
		}
	}
}

TEST(GetStringEncoding, FlagsEightBitAndUTF8Characters)
{
	// clang-format off
	const struct {
		std::string text;
		int ansi, utf;
	} cases[] = {
		{"", 0, 0},
		{"plain", 0, 0},
		{"\x80\x9F", 0, 0},               // C1 bytes are not counted as 8-bit text
		{"caf\xE9", 1, 0},
		{"\xA0", 1, 0},
		{"caf\xC3\xA9", 0, 1},
		{"\xE2\x82\xAC and \xA4", 1, 1},
		{"\xC3" "A", 1, 0},               // a lead byte without continuation
		{"\x05" "K\xFD", 1, 0},
		{std::string("\x10\x00\x05\xE9", 4), 1, 0},   // the selector's NUL is skipped
		{"\x15\xC3\xA9", 0, 1},
	};
	// clang-format on
	for (const auto &c : cases) {
		int ansi = -1, utf = -1;
		GetStringEncoding(c.text.c_str(), &ansi, &utf);
		EXPECT_EQ(ansi, c.ansi) << c.text;
		EXPECT_EQ(utf, c.utf) << c.text;
	}
	int ansi = -1, utf = -1;
	GetStringEncoding(nullptr, &ansi, &utf);
	EXPECT_EQ(ansi, 0);
	EXPECT_EQ(utf, 0);
	GetStringEncoding("\xE9\xC3\xA9", nullptr, nullptr);
	GetStringEncoding("\xE9\xC3\xA9", &ansi, nullptr);
	EXPECT_EQ(ansi, 1);
}

using FirmwareKindTest = SimDiskTest;

TEST_F(FirmwareKindTest, UTF8FirmwareIsKnownByItsNameFunction)
{
	EXPECT_EQ(isUTFFirmware(), 1);
	// The answer is kept: a later change of firmware objects is not seen.
	sim::Config cfg = sim::config();
	cfg.without.push_back("_Z26Appl_ConvertToValidUTF8StrPhi");
	sim::reset(cfg);
	EXPECT_EQ(isUTFFirmware(), 1);
}

TEST_F(FirmwareKindTest, FirmwareWithoutTheNameFunctionIsNotUTF8)
{
	sim::Config cfg = sim::config();
	cfg.without.push_back("_Z26Appl_ConvertToValidUTF8StrPhi");
	sim::reset(cfg);
	EXPECT_EQ(isUTFFirmware(), 0);
	sim::Config all = cfg;
	all.without.clear();
	sim::reset(all);
	EXPECT_EQ(isUTFFirmware(), 0);
}

} // namespace
