// The seven standard fonts of the demo disk: their repertoire, the shared
// cell that stands in for a baseline, and where their text sits in the menu.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fontfixture.h"

namespace
{

const char *const kStandardFonts[] = {"Calibri_10.ufnt", "Calibri_12.ufnt", "Calibri_14.ufnt",
                                      "Calibri_16.ufnt", "Calibri_18.ufnt", "Calibri_20.ufnt",
                                      "Calibri_20B.ufnt"};

class RealFonts : public fonttest::FontTest
{
      protected:
	void SetUp() override
	{
		FontTest::SetUp();
		for (const char *name : kStandardFonts)
			std::filesystem::copy_file(std::string(TEST_DATA_DIR "/fonts/") + name,
			                           root + "/ProgramFiles/Settings/Fonts/" + name);
	}
	void load(const char *name)
	{
		ASSERT_EQ(FMUC_LoadFontFile(name, &font), 1) << name;
		// The tables, read at the first lookup.
		FMUC_GetStringWidth("A", &font);
		ASSERT_NE(font.fontDefs, nullptr) << name;
	}
};

std::string utf8(dword cp)
{
	char buf[5] = {};
	UTF32ToUTF8(cp, buf, nullptr);
	return buf;
}

// Basic Latin, Latin-1, Latin Extended-A, Greek, Cyrillic, the euro sign,
// typographic quotes and dashes, the ellipsis and the common accents as
// combining marks.
std::vector<dword> repertoire()
{
	std::vector<dword> cps;
	auto range = [&](dword a, dword b) {
		for (dword cp = a; cp <= b; cp++)
			cps.push_back(cp);
	};
	range(0x20, 0x7E);
	range(0xA0, 0x17F);
	range(0x391, 0x3A1);
	range(0x3A3, 0x3A9);
	range(0x3AC, 0x3CE);
	range(0x401, 0x45F);
	range(0x2013, 0x2014);
	range(0x2018, 0x201E);
	range(0x300, 0x304);
	range(0x306, 0x308);
	for (dword cp : {0x20ACu, 0x2026u, 0x30Au, 0x30Bu, 0x30Cu, 0x327u, 0x328u})
		cps.push_back(cp);
	return cps;
}

// Every glyph is one full line high, so that all of them share the
// baseline; the accented capitals fit the cell (its top row is free).
TEST_F(RealFonts, RepertoireInOneCellHeight)
{
	for (const char *name : kStandardFonts) {
		SCOPED_TRACE(name);
		ASSERT_NO_FATAL_FAILURE(load(name));
		word height = font.fontDefs[0].height;
		for (dword i = 0; i < font.glyphCount; i++)
			ASSERT_EQ(font.fontDefs[i].height, height)
			        << std::hex << font.fontDefs[i].codePoint;
		for (dword cp : repertoire()) {
			GlyphCacheEntry *g = FMUC_GetGlyphData(&font, utf8(cp).c_str(), nullptr);
			ASSERT_NE(g, nullptr) << std::hex << cp;
			EXPECT_GT(g->width, 0) << std::hex << cp;
			if (cp >= 0xC0 && cp <= 0xDD)
				for (int x = 0; x < g->width; x++)
					EXPECT_EQ(g->bitmap[x], 0) << std::hex << cp;
		}
		EXPECT_TRUE(logFile().empty());
		FMUC_FreeFontFile(&font);
	}
}

// Each standard font ends with its overhang table, behind every bitmap and
// filling the file to its end, j among its glyphs: the bytes before it are
// the whole font, and a reader that knows nothing of the table (the file cut
// where the table starts) reads the same glyphs from them.
TEST_F(RealFonts, OverhangTableBehindEveryBitmap)
{
	auto get32 = [](const std::string &b, size_t at) {
		uint32_t v = 0;
		for (int i = 3; i >= 0; i--)
			v = v << 8 | uint8_t(b[at + i]);
		return v;
	};
	for (const char *name : kStandardFonts) {
		SCOPED_TRACE(name);
		std::ifstream in(std::string(TEST_DATA_DIR "/fonts/") + name, std::ios::binary);
		std::string bytes((std::istreambuf_iterator<char>(in)),
		                  std::istreambuf_iterator<char>());
		uint32_t n = get32(bytes, 4), end = 8 + 12 * n;
		std::vector<uint32_t> codePoints;
		for (uint32_t i = 0; i < n; i++) {
			size_t def = 8 + 12 * size_t(i);
			uint32_t size =
			        uint32_t(uint8_t(bytes[def + 8]) | uint8_t(bytes[def + 9]) << 8) *
			        uint32_t(uint8_t(bytes[def + 10]) | uint8_t(bytes[def + 11]) << 8);
			end = std::max(end, get32(bytes, def + 4) + size);
			codePoints.push_back(get32(bytes, def));
		}
		ASSERT_GE(bytes.size(), end + 16u);
		EXPECT_EQ(bytes.substr(bytes.size() - 8), "UFNTLEFT");
		EXPECT_EQ(get32(bytes, bytes.size() - 12), n);
		uint32_t m = get32(bytes, bytes.size() - 16);
		EXPECT_EQ(bytes.size(), end + 8 * size_t(m) + 16);
		bool j = false;
		for (uint32_t i = 0; i < m; i++) {
			uint32_t cp = get32(bytes, end + 8 * size_t(i));
			EXPECT_NE(std::find(codePoints.begin(), codePoints.end(), cp),
			          codePoints.end());
			j = j || cp == 'j';
		}
		EXPECT_TRUE(j);

		std::ofstream(root + "/ProgramFiles/Settings/Fonts/cut.ufnt", std::ios::binary)
		        << bytes.substr(0, end);
		FontRecord cut{};
		ASSERT_NO_FATAL_FAILURE(load(name));
		ASSERT_EQ(FMUC_LoadFontFile("cut.ufnt", &cut), 1);
		for (dword cp : repertoire()) {
			GlyphCacheEntry *a = FMUC_GetGlyphData(&font, utf8(cp).c_str(), nullptr);
			GlyphCacheEntry *b = FMUC_GetGlyphData(&cut, utf8(cp).c_str(), nullptr);
			ASSERT_TRUE(a && b) << std::hex << cp;
			ASSERT_EQ(a->width, b->width) << std::hex << cp;
			ASSERT_EQ(a->height, b->height) << std::hex << cp;
			ASSERT_EQ(std::string(reinterpret_cast<char *>(a->bitmap),
			                      a->width * a->height),
			          std::string(reinterpret_cast<char *>(b->bitmap),
			                      b->width * b->height))
			        << std::hex << cp;
		}
		FMUC_FreeFontFile(&cut);
		FMUC_FreeFontFile(&font);
	}
}

// The menu draws its row texts in the 14 slot six rows below the top of its
// 34-row cursor bar: the capitals sit in the middle of the bar.
TEST_F(RealFonts, MenuTextCentredInTheCursorBar)
{
	load("Calibri_14.ufnt");
	const uint32_t bar = 0xFF2050A0;
	const int barTop = 95;
	word rgn = word(TAP_Osd_Create(0, 0, 720, 200, 0, 0));
	TAP_Osd_FillBox(rgn, 0, barTop, 720, 34, bar);
	FMUC_PutStringAA(rgn, 101, barTop + 6, 350, "DST HOUR", 0xFFFFFFFF, &font, FIT_ELLIPSIS,
	                 ALIGN_LEFT);
	const sim::Region *r = sim::region(rgn);
	int top = -1, bottom = -1;
	for (int y = 0; y < 200; y++)
		for (int x = 0; x < 720; x++)
			if (r->at(x, y) != (y >= barTop && y < barTop + 34 ? bar : 0)) {
				if (top < 0)
					top = y;
				bottom = y;
			}
	ASSERT_GE(top, barTop);
	ASSERT_LT(bottom, barTop + 34);
	// Twice the centre of the ink against twice the bar's (95 + 16.5).
	EXPECT_NEAR(top + bottom, 2 * barTop + 33, 1) << top << ".." << bottom;
}

} // namespace
