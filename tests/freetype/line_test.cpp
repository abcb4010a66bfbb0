// A line of text drawn by the layer in a standard font against FreeType's
// own rendering of the font the file was made from, at its pixel size: each
// glyph at the pen plus its bearing, the pen moved by the advance. White on
// black, so that a pixel's channel is the coverage blended over black.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "sim.h"
#include "support/temp_disk.h"
#include "utf8.h"
#include "wyvex_private.h"

// The title of the missing-font window.
extern "C" const char __tap_program_name__[64] = "FreeType line test";

namespace
{

constexpr int kW = 400, kH = 60, kX = 20, kY = 10;

struct Picture {
	int width = kW, height = kH;
	std::vector<int> v = std::vector<int>(size_t(kW) * kH, 0);
	int &at(int x, int y)
	{
		return v[size_t(y) * width + x];
	}
	int top() const
	{
		for (int y = 0; y < height; y++)
			for (int x = 0; x < width; x++)
				if (v[size_t(y) * width + x])
					return y;
		return -1;
	}
};

// FreeType's line: glyph bitmaps (hinted, 8-bit coverage) at the pen plus
// their left bearing, the baseline at row baseline; overlapping coverage
// adds up as ink over ink does, a over b = a + b - ab.
Picture freetypeLine(const std::string &ttf, int px, const std::string &text, int baseline)
{
	Picture p;
	FT_Library lib;
	FT_Face face;
	EXPECT_EQ(FT_Init_FreeType(&lib), 0);
	EXPECT_EQ(FT_New_Face(lib, ttf.c_str(), 0, &face), 0) << ttf;
	FT_Set_Pixel_Sizes(face, 0, FT_UInt(px));
	int pen = kX;
	for (size_t i = 0; i < text.size();) {
		uint32_t cp = 0;
		i += sim::utf8Decode(text.data() + i, text.size() - i, &cp);
		FT_Load_Char(face, cp, FT_LOAD_TARGET_NORMAL | FT_LOAD_RENDER);
		const FT_GlyphSlot g = face->glyph;
		for (unsigned r = 0; r < g->bitmap.rows; r++)
			for (unsigned c = 0; c < g->bitmap.width; c++) {
				int x = pen + g->bitmap_left + int(c),
				    y = baseline - g->bitmap_top + int(r);
				int a = g->bitmap.buffer[r * g->bitmap.pitch + c];
				if (a && x >= 0 && x < kW && y >= 0 && y < kH)
					p.at(x, y) = p.at(x, y) + a - p.at(x, y) * a / 255;
			}
		pen += int((g->advance.x + 32) >> 6);
	}
	FT_Done_Face(face);
	FT_Done_FreeType(lib);
	return p;
}

// Whether every glyph of text, as FreeType renders it, has its ink within
// its advance's width: the builder keeps those as FreeType draws them (the
// others it moves by a fraction of a pixel, or widens, to fit the advance).
bool fitsAdvances(const std::string &ttf, int px, const std::string &text)
{
	FT_Library lib;
	FT_Face face;
	bool fits = true;
	EXPECT_EQ(FT_Init_FreeType(&lib), 0);
	EXPECT_EQ(FT_New_Face(lib, ttf.c_str(), 0, &face), 0) << ttf;
	FT_Set_Pixel_Sizes(face, 0, FT_UInt(px));
	for (size_t i = 0; i < text.size();) {
		uint32_t cp = 0;
		i += sim::utf8Decode(text.data() + i, text.size() - i, &cp);
		FT_Load_Char(face, cp, FT_LOAD_TARGET_NORMAL | FT_LOAD_RENDER);
		const FT_GlyphSlot g = face->glyph;
		int first = int(g->bitmap.width), last = -1;
		for (unsigned r = 0; r < g->bitmap.rows; r++)
			for (unsigned c = 0; c < g->bitmap.width; c++)
				if (g->bitmap.buffer[r * g->bitmap.pitch + c]) {
					first = std::min(first, int(c));
					last = std::max(last, int(c));
				}
		if (last - first + 1 > int((g->advance.x + 32) >> 6))
			fits = false;
	}
	FT_Done_Face(face);
	FT_Done_FreeType(lib);
	return fits;
}

struct Slot {
	const char *file, *ttf;
	int px;
};

// The standard fonts and what they are rendered from (tools/CMakeLists.txt).
const Slot kSlots[] = {
        {"Calibri_10.ufnt", "Regular", 13}, {"Calibri_12.ufnt", "Regular", 16},
        {"Calibri_14.ufnt", "Regular", 19}, {"Calibri_16.ufnt", "Regular", 21},
        {"Calibri_18.ufnt", "Regular", 24}, {"Calibri_20.ufnt", "Regular", 27},
        {"Calibri_20B.ufnt", "Bold", 27},
};

// Texts of the language file whose j reaches under the blank before it.
const char *const kTexts[] = {"Wczyta j", "ma j", "Naj jaj"};

class FreeTypeLine : public ::testing::Test
{
      protected:
	support::TempDisk disk{"ftline"};
	FontRecord font{};

	void SetUp() override
	{
		ASSERT_TRUE(disk.ok) << disk.error;
		std::string fonts = disk.root.string() + "/ProgramFiles/Settings/Fonts/";
		std::filesystem::create_directories(fonts);
		for (const Slot &s : kSlots)
			std::filesystem::copy_file(std::string(TEST_DATA_DIR "/fonts/") + s.file,
			                           fonts + s.file);
		sim::Config cfg;
		cfg.diskRoot = disk.root.string();
		sim::reset(cfg);
	}
	void TearDown() override
	{
		FMUC_FreeFontFile(&font);
	}
	// The layer's line, each pixel's blue channel.
	Picture layerLine(const Slot &s, const std::string &text)
	{
		Picture p;
		FMUC_FreeFontFile(&font);
		EXPECT_EQ(FMUC_LoadFontFile(s.file, &font), 1);
		word rgn = word(TAP_Osd_Create(0, 0, kW, kH, 0, 0));
		TAP_Osd_FillBox(rgn, 0, 0, kW, kH, 0xFF000000);
		FMUC_PutStringAA(rgn, kX, kY, kW - 1, text.c_str(), 0xFFFFFFFF, &font, FIT_CUT,
		                 ALIGN_LEFT);
		const sim::Region *r = sim::region(rgn);
		for (int y = 0; y < kH; y++)
			for (int x = 0; x < kW; x++)
				p.at(x, y) = int(r->at(x, y) & 0xFF);
		TAP_Osd_Delete(rgn);
		return p;
	}
};

// The columns of a line from FreeType's pen, the rows lined up on the top of
// the ink (a UFNT glyph has no baseline): every pixel within the rounding of
// a blend over black (coverage k gives k * 255 / 256). Lines with a glyph
// wider than its advance are left out; the menu's size has all of them.
TEST_F(FreeTypeLine, StandardFontsDrawTheLineAsFreeTypeDoes)
{
	int compared = 0, menuSize = 0;
	for (const Slot &s : kSlots)
		for (const char *text : kTexts) {
			SCOPED_TRACE(std::string(s.file) + " \"" + text + "\"");
			std::string ttf =
			        std::string("/usr/share/fonts/truetype/crosextra/Carlito-") +
			        s.ttf + ".ttf";
			if (!fitsAdvances(ttf, s.px, text))
				continue;
			compared++;
			menuSize += s.px == 19;
			Picture drawn = layerLine(s, text);
			Picture ft = freetypeLine(ttf, s.px, text, kH / 2);
			ASSERT_GE(drawn.top(), 0);
			Picture oracle =
			        freetypeLine(ttf, s.px, text, kH / 2 + drawn.top() - ft.top());
			int differ = 0, firstX = -1, firstY = -1;
			for (int y = 0; y < kH; y++)
				for (int x = 0; x < kW; x++)
					if (std::abs(drawn.at(x, y) - oracle.at(x, y)) > 2 &&
					    differ++ == 0)
						firstX = x, firstY = y;
			EXPECT_EQ(differ, 0) << "first at (" << firstX << ", " << firstY
			                     << "): drawn " << drawn.at(firstX, firstY)
			                     << ", FreeType " << oracle.at(firstX, firstY);
		}
	EXPECT_EQ(menuSize, 3);
	EXPECT_GE(compared, 15);
}

} // namespace
