// Anti-aliasing: the channel blend, the colour blend and the pixels that text
// leaves in a region.
#include "fontfixture.h"

namespace
{

using fonttest::DrawTest;

TEST(AlphaBlend, Channel)
{
	struct Case {
		dword coverage, fg, bg;
		byte expected;
	} cases[] = {
	        {0, 255, 0, 0},
	        {0, 17, 200, 200},
	        {255, 255, 0, 255},
	        {255, 17, 200, 17},
	        // A division by 256 that rounds down: 128 of white over black
	        // gives 127, and even full-white over white at 128 falls short.
	        {128, 255, 0, 127},
	        {128, 0, 255, 126},
	        {128, 255, 255, 254},
	        {1, 255, 0, 0},
	        {254, 255, 0, 253},
	        {64, 200, 100, 124},
	        // Only the low eight bits of each argument count.
	        {0x180, 0x1FF, 0x200, 127},
	        {0x100, 7, 9, 9},
	        {0x1FF, 0x107, 9, 7},
	};
	for (const Case &c : cases)
		EXPECT_EQ(FM_AlphaBlend(c.coverage, c.fg, c.bg), c.expected)
		        << c.coverage << " " << c.fg << " " << c.bg;
}

TEST(AlphaBlend, ColourBlendsChannelsAloneAndDropsAlpha)
{
	EXPECT_EQ(FM_AlphaBlendRGB(128, 0xFFFFFFFF, 0xFF000000), 0x007F7F7Fu);
	EXPECT_EQ(FM_AlphaBlendRGB(0, 0xFFFFFFFF, 0x80123456), 0x00123456u);
	EXPECT_EQ(FM_AlphaBlendRGB(255, 0x80ABCDEF, 0xFF000000), 0x00ABCDEFu);
	EXPECT_EQ(FM_AlphaBlendRGB(128, 0x00FF0000, 0x000000FF), 0x007F007Eu);
	EXPECT_EQ(FM_AlphaBlendRGB(0x180, 0x0000FF00, 0), 0x00007F00u);
}

// Coverage 255 paints the foreground with its alpha, 0 leaves the pixel,
// anything between keeps the foreground's alpha over the blended colour.
TEST_F(DrawTest, PixelsTakeForegroundAlphaOverBlendedColour)
{
	install("ramp.ufnt", fonttest::ufnt({fonttest::glyph('r', {"#.5"})}));
	FontRecord ramp{};
	ASSERT_EQ(FMUC_LoadFontFile("ramp.ufnt", &ramp), 1);
	TAP_Osd_FillBox(rgn, 0, 0, kW, kH, 0xFF000000);
	FMUC_PutStringAA(rgn, 10, 2, 100, "r", 0x80FFFFFF, &ramp, FIT_CUT, ALIGN_LEFT);
	EXPECT_EQ(region().at(10, 2), 0x80FFFFFFu);
	EXPECT_EQ(region().at(11, 2), 0xFF000000u);
	EXPECT_EQ(region().at(12, 2), 0x80000000u | FM_AlphaBlendRGB(140, 0xFFFFFF, 0));

	put("h", 20, 100, FIT_CUT, ALIGN_LEFT, 0xFFFFFFFF);
	for (int x = 20; x < 23; x++)
		EXPECT_EQ(region().at(x, kY), 0xFF7F7F7Fu);
	FMUC_FreeFontFile(&ramp);
}

// The one-entry memo must give the pixels that blending every pixel on its
// own gives: over a background that changes from pixel to pixel a memo that
// looked at the coverage alone would repeat a wrong colour.
TEST_F(DrawTest, MemoGivesThePixelsOfPlainBlending)
{
	const uint32_t stripes[3] = {0xFF000000, 0xFF00FF00, 0xFF123456};
	for (int x = 0; x < kW; x++)
		TAP_Osd_FillBox(rgn, x, 0, 1, kH, stripes[(x / 2) % 3]);
	for (int y = 0; y < kH; y += 3)
		TAP_Osd_FillBox(rgn, 0, y, kW, 1, 0xFF808080);
	std::vector<uint32_t> before = pixels();
	const uint32_t fg = 0xC0F0E0D0;
	put("mmhmmhm", 7, 200, FIT_CUT, ALIGN_LEFT, fg);
	// m is 2 wide at coverage 100, h 3 wide at 128: columns 7 .. 21.
	const int widths[] = {2, 2, 3, 2, 2, 3, 2};
	const int cover[] = {100, 100, 128, 100, 100, 128, 100};
	int x = 7;
	for (int g = 0; g < 7; g++)
		for (int i = 0; i < widths[g]; i++, x++)
			for (int y = kY; y < kY + 5; y++) {
				uint32_t old = before[size_t(y) * kW + x];
				ASSERT_EQ(region().at(x, y),
				          (fg & 0xFF000000) | FM_AlphaBlendRGB(cover[g], fg, old))
				        << x << "," << y;
			}
	for (int y = 0; y < kH; y++)
		for (int xx = 0; xx < kW; xx++)
			if (xx < 7 || xx >= x || y < kY || y >= kY + 5)
				ASSERT_EQ(region().at(xx, y), before[size_t(y) * kW + xx])
				        << xx << "," << y;
}

} // namespace
