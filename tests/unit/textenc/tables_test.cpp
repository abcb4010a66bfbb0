// The constant character tables against Python's codecs and the C library's
// iconv (tests/oracles/charsets.py).
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "wyvex_private.h"

#include "charsets.inc"

namespace
{

const word *iso8859(int part)
{
	switch (part) {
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
		return nullptr;
	}
}

TEST(CharTables, ISO8859UpperHalvesMatchPythonCodecs)
{
	for (int part = 1; part <= 16; part++) {
		if (part == 12)
			continue;
		const word *table = iso8859(part);
		for (int b = 0xA0; b <= 0xFF; b++)
			EXPECT_EQ(table[b - 0xA0], kISO8859[part][b - 0xA0])
			        << "8859-" << part << " byte 0x" << std::hex << b;
	}
}

TEST(CharTables, ISO8859_7FollowsThe1987Edition)
{
	for (int b : {0xA4, 0xA5, 0xAA})
		EXPECT_EQ(UTFLookupISO8859_7[b - 0xA0], 0) << std::hex << b;
	EXPECT_EQ(UTFLookupISO8859_7[0xA1 - 0xA0], 0x2018);
	EXPECT_EQ(UTFLookupISO8859_7[0xC1 - 0xA0], 0x0391); // ALPHA
}

TEST(CharTables, ISO6937MatchesIconvInItsBroadcastForm)
{
	for (int b = 0xA0; b <= 0xFF; b++)
		EXPECT_EQ(UTFLookupISO6937[b - 0xA0], kISO6937[b - 0xA0])
		        << "byte 0x" << std::hex << b;
}

// The pair table is searched as two-byte entries one blank apart; the result
// sits at the same offset of the UTF-8 table.
TEST(CharTables, AccentPairTablesHoldTheComposedLettersAtTheSameOffsets)
{
	EXPECT_EQ(strlen(ISO6937DiacriticPairs), 158u);
	EXPECT_EQ(strlen(ISO6937DiacriticUTF8), 158u);
	for (size_t i = 2; i < 158; i += 3) {
		EXPECT_EQ(ISO6937DiacriticPairs[i], ' ') << i;
		EXPECT_EQ(ISO6937DiacriticUTF8[i], ' ') << i;
	}
	for (const AccentPair &pair : kAccentPairs) {
		const char key[3] = {char(pair.accent), char(pair.base), 0};
		const char *hit = strstr(ISO6937DiacriticPairs, key);
		ASSERT_NE(hit, nullptr) << std::hex << int(pair.accent) << " " << pair.base;
		size_t at = size_t(hit - ISO6937DiacriticPairs);
		EXPECT_EQ(at % 3, 0u);
		EXPECT_EQ(std::string(ISO6937DiacriticUTF8 + at, 2), pair.utf8);
	}
	// Capitals first: 26 entries with capital base letters, then 27 small.
	for (size_t entry = 0; entry < 53; entry++) {
		char base = ISO6937DiacriticPairs[entry * 3 + 1];
		EXPECT_EQ(base >= 'A' && base <= 'Z', entry < 26) << entry;
	}
}

} // namespace
