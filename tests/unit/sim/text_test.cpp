// The host's built-in text: widths, placement between x and maxX, and the
// record of every call.
#include "simfixture.h"

#include <set>

namespace
{

// The starting values are reversed, so the first matching pixel sets all four edges through min
// and max.
struct Box {
	int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1; // inclusive; x1 < 0 = no ink
};

Box inkOf(int rgn, uint32_t ink)
{
	Box b;
	const sim::Region *r = sim::region(rgn);
	for (int y = 0; y < r->h; y++)
		for (int x = 0; x < r->w; x++)
			if (r->at(x, y) == ink) {
				b.x0 = std::min(b.x0, x);
				b.y0 = std::min(b.y0, y);
				b.x1 = std::max(b.x1, x);
				b.y1 = std::max(b.y1, y);
			}
	return b;
}

// inkOf looks for this exact value, so the tests rely on glyph pixels being written unmixed with
// what lies below them.
constexpr uint32_t kInk = 0xFFFFFF52;

} // namespace

using TextTest = SimTest;

TEST_F(TextTest, WidthCountsCharactersAndGrowsWithTheSize)
{
	for (byte size : {0, 1, 2}) {
		int one = TAP_Osd_GetW("M", 0, size);
		EXPECT_GT(one, 0);
		EXPECT_EQ(TAP_Osd_GetW("Hello", 0, size), 5 * one);
		// Five bytes but two characters, one of two bytes and one of three, so counting bytes
		// would give the wrong width.
		EXPECT_EQ(TAP_Osd_GetW("\xC3\xA4\xE2\x82\xAC", 0, size), 2 * one); // two characters
		// The literal is split because a and b are hex digits and would otherwise be read as part
		// of the escape.
		EXPECT_EQ(TAP_Osd_GetW("\x05"
		                       "ab",
		                       0, size),
		          2 * one); // selector takes no room
		EXPECT_EQ(TAP_Osd_GetW("", 0, size), 0);
	}
	EXPECT_LT(TAP_Osd_GetW("Hello", 0, 0), TAP_Osd_GetW("Hello", 0, 1));
	EXPECT_LT(TAP_Osd_GetW("Hello", 0, 1), TAP_Osd_GetW("Hello", 0, 2));
	EXPECT_EQ(TAP_Osd_GetW(nullptr, 0, 2), 0);
}

TEST_F(TextTest, TextIsPlacedByAlignmentAndFitsItsLine)
{
	int rgn = TAP_Osd_Create(0, 0, 400, 60, 0, 0);
	const char *text = "Configure DST";
	int tw = TAP_Osd_GetW(text, 0, 2);
	for (byte align : {0, 1, 2}) {
		TAP_Osd_FillBox(word(rgn), 0, 0, 400, 60, 0);
		EXPECT_EQ(TAP_Osd_PutS(word(rgn), 20, 10, 380, text, kInk, 0, 0, 2, 0, align), 0);
		Box b = inkOf(rgn, kInk);
		ASSERT_GE(b.x1, 0);
		EXPECT_GE(b.x0, 20);
		EXPECT_LT(b.x1, 380);
		EXPECT_GE(b.y0, 10);
		// Large text fits the 26-pixel lines of the message window.
		EXPECT_LT(b.y1 - 10, 26);
		// maxX is exclusive, so the last usable column is 379 and a text ending there has a right
		// gap of 0.
		int left = b.x0 - 20, right = 380 - 1 - b.x1;
		if (align == 0)
			EXPECT_LT(left, 4);
		if (align == 2)
			EXPECT_LT(right, 4);
		// The text has 13 characters, so the gaps may differ by one character's width, plus one
		// for rounding. This allows for blank columns inside the glyphs.
		if (align == 1)
			EXPECT_LE(std::abs(left - right), tw / 13 + 1);
	}
}

TEST_F(TextTest, BackgroundIsPaintedOnlyWhenOpaque)
{
	int rgn = TAP_Osd_Create(0, 0, 200, 40, 0, 0);
	TAP_Osd_FillBox(word(rgn), 0, 0, 200, 40, 0xFF000001);
	// A background of 0 is fully transparent, so only the ink and the earlier fill may appear.
	TAP_Osd_PutS(word(rgn), 10, 5, 190, "Ab", kInk, 0, 0, 1, 0, 0);
	ASSERT_GE(inkOf(rgn, kInk).x1, 0);
	for (uint32_t p : sim::region(rgn)->px)
		ASSERT_TRUE(p == kInk || p == 0xFF000001) << std::hex << p;
	TAP_Osd_PutS(word(rgn), 10, 5, 190, "Ab", kInk, 0xFF192952, 0, 1, 0, 0);
	Box bg = inkOf(rgn, 0xFF192952);
	// The background starts exactly at the given position and is as wide as TAP_Osd_GetW says,
	// however far the ink itself reaches.
	EXPECT_EQ(bg.x0, 10);
	EXPECT_EQ(bg.y0, 5);
	EXPECT_EQ(bg.x1, 10 + TAP_Osd_GetW("Ab", 0, 1) - 1);
}

TEST_F(TextTest, TextThatDoesNotFitIsCutAndNothingLeavesTheRegion)
{
	int rgn = TAP_Osd_Create(0, 0, 100, 30, 0, 0);
	int one = TAP_Osd_GetW("W", 0, 2);
	// Room for three characters and two pixels more. The third must be drawn, while the fourth is
	// left out whole and not cut through.
	TAP_Osd_PutS(word(rgn), 0, 0, 3 * one + 2, "WWWWWWWW", kInk, 0, 0, 2, 0, 0);
	Box b = inkOf(rgn, kInk);
	EXPECT_LT(b.x1, 3 * one);
	EXPECT_GE(b.x1, 2 * one);
	struct {
		dword x, y, maxX;
	} odd[] = {{90, 25, 0xFFFFFFFF},
	           {0xFFFFFFF0, 0, 0xFFFFFFFF},
	           {0, 0xFFFFFFF0, 100},
	           {50, 0, 10},
	           {0, 0, 0},
	           {99, 29, 1000}};
	// Positions outside the region, limits left of the start and sums that wrap all count as
	// success, even where no text can appear.
	for (auto &o : odd)
		EXPECT_EQ(TAP_Osd_PutS(word(rgn), o.x, o.y, o.maxX, "WWWW", kInk, 0xFF0000FF, 0, 2,
		                       0, 1),
		          0);
	EXPECT_EQ(TAP_Osd_PutS(999, 0, 0, 100, "x", kInk, 0, 0, 2, 0, 0), -1);
	EXPECT_EQ(TAP_Osd_PutS(word(rgn), 0, 0, 100, nullptr, kInk, 0, 0, 2, 0, 0), -1);
}

TEST_F(TextTest, EveryCallIsRecorded)
{
	int rgn = TAP_Osd_Create(0, 0, 100, 30, 0, 0);
	TAP_Osd_PutS(word(rgn), 5, 7, 95, "Title", kInk, 0, 0, 2, 0, 1);
	// The region is unknown, yet the call is recorded with its arguments; so is the next one,
	// whose text lies far below the region.
	TAP_Osd_PutS(321, 1, 2, 3, "nowhere", kInk, 0, 0, 2, 0, 1);
	TAP_Osd_PutS(word(rgn), 0, 0xFFFFFFF0, 95, "off", kInk, 0, 0, 2, 0, 1);
	const auto &calls = sim::putSCalls();
	ASSERT_EQ(calls.size(), 3u);
	EXPECT_EQ(calls[0].region, rgn);
	EXPECT_EQ(calls[0].x, 5);
	EXPECT_EQ(calls[0].y, 7);
	EXPECT_EQ(calls[0].text, "Title");
	EXPECT_EQ(calls[1].region, 321);
	EXPECT_EQ(calls[1].text, "nowhere");
	EXPECT_EQ(calls[2].text, "off");
	restart();
	EXPECT_TRUE(sim::putSCalls().empty());
}

TEST_F(TextTest, GlyphsAreDistinct)
{
	// Each printable character draws its own picture (a table typo would
	// give two the same).
	int rgn = TAP_Osd_Create(0, 0, 40, 40, 0, 0);
	// The whole region's pixels serve as the key, so two characters count as equal only if every
	// pixel agrees.
	std::set<std::vector<uint32_t>> seen;
	// Starts after the space, which has no ink of its own to compare.
	for (char c = '!'; c <= '~'; c++) {
		TAP_Osd_FillBox(word(rgn), 0, 0, 40, 40, 0);
		char s[2] = {c, 0};
		TAP_Osd_PutS(word(rgn), 0, 0, 40, s, kInk, 0, 0, 0, 0, 0);
		EXPECT_TRUE(seen.insert(sim::region(rgn)->px).second) << c;
	}
}
