// A simulated receiver with an empty font folder, small UFNT fonts written by
// the tests (glyphs with exact boxes, so every pixel is predictable) and a
// region to draw into.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sim.h"
#include "support/temp_disk.h"
#include "wyvex_private.h"

namespace fonttest
{

struct Glyph {
	uint32_t codePoint;
	int width, height;
	std::vector<uint8_t> coverage; // width x height, row by row
};

// A glyph whose rows are given as text: '#' full coverage, '.' none, a digit
// d coverage d * 28.
inline Glyph glyph(uint32_t codePoint, std::vector<std::string> rows)
{
	Glyph g{codePoint, rows.empty() ? 0 : int(rows[0].size()), int(rows.size()), {}};
	for (const std::string &row : rows)
		for (char c : row)
			g.coverage.push_back(c == '#'   ? 255
			                     : c == '.' ? 0
			                                : uint8_t((c - '0') * 28));
	return g;
}

// A w x h glyph of one coverage value.
inline Glyph solid(uint32_t codePoint, int w, int h, uint8_t coverage = 255)
{
	return {codePoint, w, h, std::vector<uint8_t>(size_t(w) * h, coverage)};
}

inline void put32(std::string &s, uint32_t v)
{
	for (int i = 0; i < 4; i++)
		s += char((v >> (8 * i)) & 0xFF);
}

inline void put16(std::string &s, uint32_t v)
{
	s += char(v & 0xFF);
	s += char((v >> 8) & 0xFF);
}

// The bytes of a UFNT file: header, table, then the bitmaps in table order.
inline std::string ufnt(const std::vector<Glyph> &glyphs)
{
	std::string s = "UFNT";
	put32(s, uint32_t(glyphs.size()));
	uint32_t offset = uint32_t(8 + 12 * glyphs.size());
	for (const Glyph &g : glyphs) {
		put32(s, g.codePoint);
		put32(s, offset);
		put16(s, uint32_t(g.width));
		put16(s, uint32_t(g.height));
		offset += uint32_t(g.coverage.size());
	}
	for (const Glyph &g : glyphs)
		s.append(g.coverage.begin(), g.coverage.end());
	return s;
}

// The test font of the drawing tests: five rows high, every glyph a box.
//   A 4 wide, B 3 wide, blank 2, '.' 1 (ink on the bottom row only),
//   e and x 4 wide with an empty top row, W 30 wide,
//   U+0301 a 2-wide mark on the top row only, U+0302 a 10-wide one,
//   h 3 wide at coverage 128, m 2 wide at coverage 100.
inline std::vector<Glyph> boxGlyphs()
{
	return {
	        solid('A', 4, 5),
	        solid('B', 3, 5),
	        solid(' ', 2, 5, 0),
	        glyph('.', {".", ".", ".", ".", "#"}),
	        glyph('e', {"....", "####", "####", "####", "####"}),
	        glyph('x', {"....", "####", "####", "####", "####"}),
	        solid('W', 30, 5),
	        glyph(0x301, {"##", "..", "..", "..", ".."}),
	        glyph(0x302,
	              {"##########", "..........", "..........", "..........", ".........."}),
	        solid('h', 3, 5, 128),
	        solid('m', 2, 5, 100),
	};
}

class FontTest : public ::testing::Test
{
      protected:
	support::TempDisk disk{"fonts"};
	std::string root;
	sim::Config cfg;
	FontRecord font{};

	void SetUp() override
	{
		ASSERT_TRUE(disk.ok) << disk.error;
		root = disk.root.string();
		std::filesystem::create_directories(root + "/ProgramFiles/Settings/Fonts");
		cfg.diskRoot = root;
		sim::reset(cfg);
	}
	void TearDown() override
	{
		FMUC_FreeFontFile(&font);
	}

	void install(const std::string &name, const std::string &bytes)
	{
		std::ofstream(root + "/ProgramFiles/Settings/Fonts/" + name, std::ios::binary)
		        << bytes;
	}
	// Installs the glyphs as "test.ufnt" and loads them into font.
	void loadFont(const std::vector<Glyph> &glyphs)
	{
		install("test.ufnt", ufnt(glyphs));
		ASSERT_EQ(FMUC_LoadFontFile("test.ufnt", &font), 1);
	}
	std::string logFile() const
	{
		std::ifstream in(root + "/ProgramFiles/Settings/Wyvex.log", std::ios::binary);
		std::stringstream s;
		s << in.rdbuf();
		return s.str();
	}
	// Messages of the log file, without their time stamps.
	std::vector<std::string> logMessages() const
	{
		std::vector<std::string> out;
		std::istringstream in(logFile());
		std::string line;
		while (std::getline(in, line)) {
			if (!line.empty() && line.back() == '\r')
				line.pop_back();
			out.push_back(line.size() > 20 ? line.substr(20) : line);
		}
		return out;
	}
	static bool isZero(const FontRecord &r)
	{
		return !r.fileHandle && !r.glyphCount && !r.fontDefs && !r.cachedGlyphCount &&
		       !r.glyphCache;
	}
};

// The drawing tests' region: 300 x 20 of one background colour.
class DrawTest : public FontTest
{
      protected:
	static constexpr uint32_t kBackground = 0xFF102030, kInk = 0xFFFFFFFF;
	static constexpr int kW = 300, kH = 20, kY = 4;
	word rgn = 0;

	void SetUp() override
	{
		FontTest::SetUp();
		ASSERT_NO_FATAL_FAILURE(loadFont(boxGlyphs()));
		rgn = word(TAP_Osd_Create(0, 0, kW, kH, 0, 0));
		ASSERT_NE(sim::region(rgn), nullptr);
		TAP_Osd_FillBox(rgn, 0, 0, kW, kH, kBackground);
	}
	const sim::Region &region() const
	{
		return *sim::region(rgn);
	}
	std::vector<uint32_t> pixels() const
	{
		return region().px;
	}
	// The columns of the row (of the region) that hold ink, as a string of
	// '#' and '.' from column x0 to x1 - 1.
	std::string inkRow(int y, int x0, int x1) const
	{
		std::string s;
		for (int x = x0; x < x1; x++)
			s += region().at(x, y) == kInk          ? '#'
			     : region().at(x, y) == kBackground ? '.'
			                                        : '?';
		return s;
	}
	// First and last column with ink in the text's rows; -1 when none.
	std::pair<int, int> inkSpan() const
	{
		int first = -1, last = -1;
		for (int y = 0; y < kH; y++)
			for (int x = 0; x < kW; x++)
				if (region().at(x, y) != kBackground) {
					if (first < 0 || x < first)
						first = x;
					last = std::max(last, x);
				}
		return {first, last};
	}
	void put(const char *text, dword x, dword limit, byte fit = FIT_CUT,
	         byte align = ALIGN_LEFT, dword color = kInk)
	{
		FMUC_PutStringAA(rgn, x, kY, limit, text, color, &font, fit, align);
	}
};

} // namespace fonttest
