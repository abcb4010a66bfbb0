// The simulator's one UTF-8 decoder (tapsim's report, the font tool) against
// Python's codec: strict UTF-8, so that a surrogate, which the codec takes
// only with surrogatepass, is no character either.
#include <gtest/gtest.h>

#include <cstring>

#include "utf8.h"
#include "utf8.inc"

namespace
{

TEST(Utf8Test, DecodesWhatTheCodecDecodesAndNothingElse)
{
	for (const DecodeCase &c : kDecodeCases) {
		size_t n = std::strlen(c.bytes);
		uint32_t cp = 0xFFFFFFFF;
		size_t got = sim::utf8Decode(c.bytes, n, &cp);
		bool surrogate = c.codePoint >= 0xD800 && c.codePoint <= 0xDFFF;
		unsigned char first = (unsigned char)c.bytes[0];
		if (c.valid && !surrogate) {
			EXPECT_EQ(got, size_t(c.length)) << c.bytes;
			EXPECT_EQ(cp, c.codePoint) << c.bytes;
		} else if (!c.valid && first < 0x80) {
			EXPECT_EQ(got, 1u) << c.bytes;
			EXPECT_EQ(cp, first) << c.bytes;
		} else {
			EXPECT_EQ(got, 0u) << c.bytes;
		}
	}
}

// A character cut by the end of what is there is no character, whatever
// follows in memory.
TEST(Utf8Test, StopsAtTheEndOfTheBytesItIsGiven)
{
	for (const EncodeCase &c : kEncodeCases) {
		uint32_t cp = 0;
		bool surrogate = c.codePoint >= 0xD800 && c.codePoint <= 0xDFFF;
		EXPECT_EQ(sim::utf8Decode(c.utf8, size_t(c.length), &cp),
		          surrogate ? 0u : size_t(c.length))
		        << c.codePoint;
		if (c.length > 1)
			EXPECT_EQ(sim::utf8Decode(c.utf8, size_t(c.length - 1), &cp), 0u)
			        << c.codePoint;
	}
}

} // namespace
