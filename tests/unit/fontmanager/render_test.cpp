// Measuring and drawing one line of text: alignment, the two fitting modes,
// the right limit, diacritical marks, conversion and cleaning of the text,
// and the calls that draw nothing. The box font (fontfixture.h) makes every
// assertion exact: A is 4 wide, B 3, the blank 2, a dot 1.
#include "fontfixture.h"
#include "fonttext.inc"

namespace
{

using fonttest::DrawTest;

TEST_F(DrawTest, WidthSkipsMarksAndMissingGlyphsHeightIncludesMarks)
{
	EXPECT_EQ(FMUC_GetStringWidth("AB", &font), 7u);
	EXPECT_EQ(FMUC_GetStringWidth("A\xCC\x81"
	                              "B",
	                              &font),
	          7u);
	EXPECT_EQ(FMUC_GetStringWidth("A\xE2\x82\xAC"
	                              "B",
	                              &font),
	          7u);
	EXPECT_EQ(FMUC_GetStringWidth("", &font), 0u);
	EXPECT_EQ(FMUC_GetStringWidth(nullptr, &font), 0u);
	EXPECT_EQ(FMUC_GetStringWidth("AB", nullptr), 0u);
	EXPECT_EQ(FMUC_GetStringHeight("\xCC\x81", &font), 5u);
	EXPECT_EQ(FMUC_GetStringHeight("AB", &font), 5u);
	EXPECT_EQ(FMUC_GetStringHeight("", &font), 0u);
	EXPECT_EQ(FMUC_GetStringHeight("AB", nullptr), 0u);
}

// "AB" is 7 wide: left from x, centred in what is left of the span, or with
// its last column at limit - 1; a limit past the region's width acts as
// width - 1.
TEST_F(DrawTest, Alignment)
{
	struct Case {
		dword x, limit;
		byte align;
		int first, last;
	} cases[] = {
	        {10, 100, ALIGN_LEFT, 10, 16},
	        {10, 100, ALIGN_CENTER, 51, 57}, // 10 + (100 - 17) / 2
	        {10, 100, ALIGN_RIGHT, 93, 99},
	        {10, 800, ALIGN_RIGHT, kW - 8, kW - 2},
	        {10, 800, ALIGN_CENTER, 151, 157}, // 10 + (299 - 17) / 2
	        {10, dword(kW), ALIGN_RIGHT, kW - 8, kW - 2},
	};
	for (const Case &c : cases) {
		TAP_Osd_FillBox(rgn, 0, 0, kW, kH, kBackground);
		put("AB", c.x, c.limit, FIT_CUT, c.align);
		EXPECT_EQ(inkSpan(), std::make_pair(c.first, c.last))
		        << c.x << " " << c.limit << " " << int(c.align);
		EXPECT_EQ(inkRow(kY, c.first, c.last + 1), std::string(7, '#'));
		EXPECT_EQ(inkRow(kY + 4, c.first, c.last + 1), std::string(7, '#'));
		EXPECT_EQ(inkRow(kY - 1, 0, kW), std::string(kW, '.'));
		EXPECT_EQ(inkRow(kY + 5, 0, kW), std::string(kW, '.'));
	}
}

// What each fitting mode leaves of a text that is too wide, seen on the
// row of the letters (top) and the row of the dots (bottom).
TEST_F(DrawTest, Fitting)
{
	struct Case {
		const char *text;
		dword x, limit;
		byte fit, align;
		const char *top, *bottom; // from column x on; empty: nothing drawn
	} cases[] = {
	        // Cut at the end: the longest front part that fits.
	        {"ABAB", 10, 22, FIT_CUT, ALIGN_LEFT, "###########", "###########"},
	        {"ABAB", 10, 24, FIT_CUT, ALIGN_LEFT, "##############", "##############"},
	        // "... " is 5 wide: the longest front part that fits with it.
	        {"ABABAB", 10, 26, FIT_ELLIPSIS, ALIGN_LEFT, "###########...", "##############"},
	        {"ABAB", 10, 23, FIT_ELLIPSIS, ALIGN_LEFT, "#######...", "##########"},
	        {"ABAB", 10, 21, FIT_ELLIPSIS, ALIGN_LEFT, "####...", "#######"},
	        // A text that fits gets no dots.
	        {"ABAB", 10, 24, FIT_ELLIPSIS, ALIGN_LEFT, "##############", "##############"},
	        // Right-aligned, the text ends a blank's width before the limit:
	        // ABABABA... is 28 wide, but W counts the 30 of ABABABA + "... ",
	        // so the last dot is at 42 - 1 - 2.
	        {"ABABABABAB", 10, 42, FIT_ELLIPSIS, ALIGN_RIGHT,
	         "..#########################.....", "..############################.."},
	        // The first character of a longer text is never cut: W alone is
	        // wider than the span, so nothing at all is drawn.
	        {"WA", 10, 30, FIT_CUT, ALIGN_LEFT, "", ""},
	        {"WA", 10, 30, FIT_ELLIPSIS, ALIGN_LEFT, "", ""},
	        {"WAB", 10, 30, FIT_ELLIPSIS, ALIGN_LEFT, "", ""},
	        // A last character without a glyph cuts nothing: the fitting
	        // stops, and a text that does not fit is not drawn.
	        {"ABAB\xE2\x82\xAC", 10, 22, FIT_CUT, ALIGN_LEFT, "", ""},
	        {"ABAB\xE2\x82\xAC", 10, 23, FIT_ELLIPSIS, ALIGN_LEFT, "", ""},
	};
	for (const Case &c : cases) {
		TAP_Osd_FillBox(rgn, 0, 0, kW, kH, kBackground);
		put(c.text, c.x, c.limit, c.fit, c.align);
		std::string top = c.top, bottom = c.bottom;
		SCOPED_TRACE(std::string(c.text) + " limit " + std::to_string(c.limit));
		if (top.empty()) {
			EXPECT_EQ(inkSpan(), std::make_pair(-1, -1));
			continue;
		}
		EXPECT_EQ(inkRow(kY, c.x, c.x + int(top.size())), top);
		EXPECT_EQ(inkRow(kY + 4, c.x, c.x + int(bottom.size())), bottom);
		EXPECT_EQ(inkSpan().second, int(c.x + bottom.rfind('#')));
	}
}

// A mark is centred over the previous glyph's centre (e is 4 wide: centre
// 2, the 2-wide accent covers columns 1 and 2) and does not move the pen.
TEST_F(DrawTest, DiacriticalMarkCentredOverPreviousGlyph)
{
	put("e\xCC\x81x", 10, 100);
	EXPECT_EQ(inkRow(kY, 8, 20), "...##.......");
	EXPECT_EQ(inkRow(kY + 1, 8, 20), "..########..");
	// Over the second glyph the centre is the second glyph's.
	put("Ae\xCC\x81", 40, 100);
	EXPECT_EQ(inkRow(kY, 38, 50), "..####.##...");
}

// Marks that reach outside the (W + 1) x (H + 1) block are cut at its
// edges: a mark at the very start (centre 0) and one wider than the text.
TEST_F(DrawTest, MarksNeverWriteOutsideTheBlock)
{
	put("\xCC\x81"
	    "A",
	    10, 100);
	EXPECT_EQ(inkRow(kY, 8, 16), "..####..");
	EXPECT_EQ(inkRow(kY - 1, 0, kW), std::string(kW, '.'));

	// B (3 wide, centre 1) with a 10-wide mark: columns -4 .. 5 of a
	// block of 4 columns.
	TAP_Osd_FillBox(rgn, 0, 0, kW, kH, kBackground);
	put("B\xCC\x82", 50, 100);
	EXPECT_EQ(inkRow(kY, 44, 58), "......####....");
	EXPECT_EQ(inkSpan(), std::make_pair(50, 53));
}

// Single-byte text in a broadcast character set is converted first (table
// 9, ISO 8859-9, when it carries no selector): the byte 0xFD is U+0131 there,
// not the Latin-1 letter of the same number.
TEST_F(DrawTest, SingleByteTextIsConvertedBeforeDrawing)
{
	install("latin.ufnt", fonttest::ufnt({fonttest::glyph(kIso8859_9_E9, {"#..#", "####"}),
	                                      fonttest::glyph(kIso8859_9_FD, {".##.", "####"}),
	                                      fonttest::glyph(0xFD, {"#...", "####"})}));
	FontRecord latin{};
	ASSERT_EQ(FMUC_LoadFontFile("latin.ufnt", &latin), 1);
	FMUC_PutStringAA(rgn, 10, kY, 100, "\xE9\xFD", kInk, &latin, FIT_CUT, ALIGN_LEFT);
	EXPECT_EQ(inkRow(kY, 10, 18), "#..#.##.");
	EXPECT_EQ(inkRow(kY + 1, 10, 18), "########");
	FMUC_FreeFontFile(&latin);
}

// The selector 0x10 0x00 nn holds a zero byte: the conversion runs on behind
// it, so the working copy must be sized from the whole text, not from strlen.
TEST_F(DrawTest, SelectorWithAZeroByteGetsRoomForItsWholeText)
{
	std::string text("\x10\x00\x09", 3);
	text += std::string(120, '\xFD');
	FMUC_PutStringAA(rgn, 10, kY, 700, text.c_str(), kInk, &font, FIT_CUT, ALIGN_LEFT);
	EXPECT_EQ(sim::mem().badFrees, 0);
}

// A selector is no part of what is drawn: ASCII behind any selector, the real
// 0x10 0x00 nn with its NUL among them, draws as without it.
TEST_F(DrawTest, TextBehindEverySelectorDrawsAsWithoutIt)
{
	put("AB", 10, 100);
	const std::vector<uint32_t> plain = pixels();
	for (const std::string selector :
	     {std::string("\x05"), std::string("\x1F\x01"), std::string("\x10\x00\x05", 3),
	      std::string("\x10\x41\x05"), std::string("\x15")}) {
		TAP_Osd_FillBox(rgn, 0, 0, kW, kH, kBackground);
		FMUC_PutStringAA(rgn, 10, kY, 100, (selector + "AB").c_str(), kInk, &font, FIT_CUT,
		                 ALIGN_LEFT);
		EXPECT_TRUE(pixels() == plain)
		        << int(byte(selector[0])) << ", " << selector.size() << " bytes";
	}
}

// Line feeds and other control characters are removed before measuring,
// so the text draws exactly as without them.
TEST_F(DrawTest, ControlCharactersRemoved)
{
	put("AB", 10, 100, FIT_CUT, ALIGN_RIGHT);
	std::vector<uint32_t> clean = pixels();
	TAP_Osd_FillBox(rgn, 0, 0, kW, kH, kBackground);
	put("A\nB\t\r", 10, 100, FIT_CUT, ALIGN_RIGHT);
	EXPECT_EQ(pixels(), clean);
}

TEST_F(DrawTest, NothingDrawnAndNothingKept)
{
	std::vector<uint32_t> before = pixels();
	sim::MemStats mem = sim::mem();
	FMUC_PutStringAA(rgn, 10, kY, 100, "", kInk, &font, FIT_CUT, ALIGN_LEFT);
	FMUC_PutStringAA(rgn, 10, kY, 100, nullptr, kInk, &font, FIT_CUT, ALIGN_LEFT);
	FMUC_PutStringAA(rgn, 10, kY, 100, "AB", kInk, nullptr, FIT_CUT, ALIGN_LEFT);
	FMUC_PutStringAA(rgn, 100, kY, 100, "AB", kInk, &font, FIT_CUT, ALIGN_LEFT);
	FMUC_PutStringAA(rgn, 101, kY, 100, "AB", kInk, &font, FIT_CUT, ALIGN_RIGHT);
	EXPECT_EQ(pixels(), before);
	EXPECT_EQ(sim::mem().allocCalls, mem.allocCalls);

	// Drawn texts, fitted or not, give back the copy and the pixel block.
	put("ABAB", 10, 100);
	put("ABABAB", 10, 20, FIT_ELLIPSIS, ALIGN_CENTER);
	put("WA", 10, 20);
	put("\xE9\xE9", 10, 100);
	// Beside the glyphs: the font's table and first cache block, read at
	// its first lookup.
	EXPECT_EQ(sim::mem().liveBlocks, mem.liveBlocks + 2 + long(font.cachedGlyphCount));
	EXPECT_EQ(sim::mem().badFrees, 0);
}

// Without memory for the working copy or the pixel block nothing is drawn
// and nothing is kept.
TEST_F(DrawTest, AllocationFailuresDrawNothing)
{
	FMUC_GetStringWidth("AB", &font); // glyphs cached: no allocation of theirs below
	std::vector<uint32_t> before = pixels();
	long live = sim::mem().liveBlocks;
	for (int nth : {1, 2}) {
		sim::failAlloc(nth);
		put("AB", 10, 100);
		sim::failAlloc(0);
		EXPECT_EQ(pixels(), before) << nth;
		EXPECT_EQ(sim::mem().liveBlocks, live) << nth;
	}
	put("AB", 10, 100);
	EXPECT_NE(pixels(), before);
}

} // namespace
