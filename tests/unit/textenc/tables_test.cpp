// The constant character tables against Python's codecs and the C library's
// iconv (tests/oracles/charsets.py).
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "wyvex_private.h"

#include "charsets.inc"

namespace
{

// Each table through the conversion that picks it by number, byte by byte:
// the character Python's codecs (ISO 8859) or iconv (ISO 6937) decode it to.
TEST(CharTables, EachUpperHalfConvertsAsTheOraclesDecodeIt)
{
	for (const TableByte &c : kTableBytes) {
		const char source[2] = {char(c.byte), 0};
		char out[8];
		memset(out, 0x7F, sizeof out);
		StrToUTF8(source, out, byte(c.table));
		EXPECT_EQ(std::string(out, strnlen(out, sizeof out)), c.utf8)
		        << "table " << c.table << " byte 0x" << std::hex << int(c.byte);
	}
}

TEST(CharTables, ISO8859_7FollowsThe1987Edition)
{
	// A zero entry marks an unassigned byte; a conversion that meets one ends the visible text
	// there.
	for (int b : {0xA4, 0xA5, 0xAA})
		EXPECT_EQ(UTFLookupISO8859_7[b - 0xA0], 0) << std::hex << b;
	// Byte 0xA1 is entry 1 and 0xC1 is entry 33, as the tables start at 0xA0.
	EXPECT_EQ(UTFLookupISO8859_7[0xA1 - 0xA0], 0x2018);
	EXPECT_EQ(UTFLookupISO8859_7[0xC1 - 0xA0], 0x0391); // ALPHA
}

// The pair table is searched as two-byte entries one blank apart; the result
// sits at the same offset of the UTF-8 table.
TEST(CharTables, AccentPairTablesHoldTheComposedLettersAtTheSameOffsets)
{
	// 53 entries of two bytes with 52 blanks between them make 106 + 52 = 158; a NUL inside either
	// table would shorten the length.
	EXPECT_EQ(strlen(ISO6937DiacriticPairs), 158u);
	EXPECT_EQ(strlen(ISO6937DiacriticUTF8), 158u);
	for (size_t i = 2; i < 158; i += 3) {
		EXPECT_EQ(ISO6937DiacriticPairs[i], ' ') << i;
		EXPECT_EQ(ISO6937DiacriticUTF8[i], ' ') << i;
	}
	for (const AccentPair &pair : kAccentPairs) {
		const char key[3] = {char(pair.accent), char(pair.base), 0};
		const char *hit = strstr(ISO6937DiacriticPairs, key);
		// Must stop the test here, since the offset below is computed from hit.
		ASSERT_NE(hit, nullptr) << std::hex << int(pair.accent) << " " << pair.base;
		size_t at = size_t(hit - ISO6937DiacriticPairs);
		// Entries start at multiples of 3, so another remainder means the match straddles a blank
		// instead of being a pair.
		EXPECT_EQ(at % 3, 0u);
		EXPECT_EQ(std::string(ISO6937DiacriticUTF8 + at, 2), pair.utf8);
	}
	// Capitals first: 26 entries with capital base letters, then 27 small.
	for (size_t entry = 0; entry < 53; entry++) {
		// The base letter is the second byte of its entry: entry 26, the first small one, has it
		// at offset 79.
		char base = ISO6937DiacriticPairs[entry * 3 + 1];
		EXPECT_EQ(base >= 'A' && base <= 'Z', entry < 26) << entry;
	}
}

} // namespace
