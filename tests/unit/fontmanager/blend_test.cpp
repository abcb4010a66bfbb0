// Anti-aliasing: the channel blend, the colour blend and the pixels that text
// leaves in a region.
#include <random>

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

// Every draw must leave the pixels that blending each pixel on its own
// leaves, whatever the glyphs' shapes: empty rows above, below and between
// the ink, widths that are and are not a multiple of four, glyphs of one and
// two columns, all-empty glyphs, coverages that repeat over backgrounds that
// change by line and by column, and foregrounds that change from draw to
// draw over the same background.
TEST_F(DrawTest, EveryDrawGivesThePixelsOfPlainBlending)
{
	std::mt19937 rng(25);
	auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
	const uint8_t levels[] = {0, 0, 0, 255, 1, 28, 128, 200, 254};
	std::vector<fonttest::Glyph> glyphs;
	for (uint32_t c = 'a'; c <= 'p'; c++) {
		fonttest::Glyph g{c, 1 + pick(13), 1 + pick(14), {}};
		int top = pick(g.height), bottom = top + pick(g.height - top + 1);
		for (int y = 0; y < g.height; y++)
			for (int x = 0; x < g.width; x++)
				g.coverage.push_back(
				        y < top || y >= bottom || c == 'p' ? 0 : levels[pick(9)]);
		glyphs.push_back(g);
	}
	// Glyphs narrower than a word, inked to their last row.
	glyphs.push_back(fonttest::solid('q', 1, 6, 128));
	glyphs.push_back(fonttest::solid('r', 2, 5, 77));
	install("shapes.ufnt", fonttest::ufnt(glyphs));
	FontRecord shapes{};
	ASSERT_EQ(FMUC_LoadFontFile("shapes.ufnt", &shapes), 1);
	for (int y = 0; y < kH; y++)
		TAP_Osd_FillBox(rgn, 0, y, kW, 1, 0xFF000000 | uint32_t(y * 0x0B0703));
	for (int x = 0; x < kW; x += 7)
		TAP_Osd_FillBox(rgn, x, 0, 1, kH, 0xFF406080);
	// Lines of the transparent 0 that a fresh region holds.
	for (int y = 1; y < kH; y += 4)
		TAP_Osd_FillBox(rgn, 0, y, kW, 1, 0);
	const uint32_t foregrounds[] = {0xFFFFFFFF, 0x80FFFFFF, 0xFF10E020, 0x40000000};
	for (int draw = 0; draw < 300; draw++) {
		SCOPED_TRACE(draw);
		std::string text;
		for (int n = 1 + pick(8); n > 0; n--)
			text += char('a' + pick(18));
		const uint32_t fg = foregrounds[pick(4)];
		const int x0 = pick(150), y0 = pick(kH - 14);
		std::vector<uint32_t> expected = pixels();
		int pen = x0;
		for (char c : text) {
			const fonttest::Glyph &g = glyphs[size_t(c - 'a')];
			for (int y = 0; y < g.height; y++)
				for (int x = 0; x < g.width; x++) {
					uint8_t k = g.coverage[size_t(y * g.width + x)];
					uint32_t &px =
					        expected[size_t(y0 + y) * kW + size_t(pen + x)];
					if (k == 255)
						px = fg;
					else if (k)
						px = (fg & 0xFF000000) |
						     FM_AlphaBlendRGB(k, fg, px);
				}
			pen += g.width;
		}
		FMUC_PutStringAA(rgn, dword(x0), dword(y0), kW - 1, text.c_str(), fg, &shapes,
		                 FIT_CUT, ALIGN_LEFT);
		ASSERT_EQ(pixels(), expected) << text;
	}
	FMUC_FreeFontFile(&shapes);
}

} // namespace
