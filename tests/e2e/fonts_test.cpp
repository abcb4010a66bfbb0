// The plug-in's text as the user sees it: a missing font is announced in the
// message window, and the menu's row text in the standard fonts sits in the
// middle of the cursor bar.
#include <filesystem>

#include "menu_session.h"

namespace
{

using namespace menutest;

class Fonts : public Session
{
};

TEST_F(Fonts, MissingFontIsAnnouncedWhenTheMenuOpens)
{
	std::filesystem::remove(disk.fonts() / "Calibri_14.ufnt");
	ASSERT_NO_FATAL_FAILURE(open());

	std::vector<std::string> texts;
	for (const sim::PutSCall &c : sim::putSCalls())
		texts.push_back(c.text);
	std::vector<std::string> window = {"Chronavel v0.04", "failed to load Calibri_14.ufnt",
	                                   "Please install the font"};
	ASSERT_GE(texts.size(), 3u);
	EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 3), window);
	EXPECT_GE(sim::delayedTicks(), 300);

	std::string log = readFile(disk.settings() / "Wyvex.log");
	EXPECT_NE(log.find(" FontManager UC: failed to load Calibri_14.ufnt\r\n"),
	          std::string::npos)
	        << log;
	// The window is gone again; the menu is on the screen.
	EXPECT_NE(osdRgn(), 0);
	EXPECT_EQ(*sym<dword>("wyv_rgn"), 0u);
}

// Advance widths of a text's characters, read from a UFNT file.
int textWidth(const std::string &bytes, const std::string &text)
{
	auto u32 = [&](size_t at) {
		return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
		       uint32_t(uint8_t(bytes[at + 2])) << 16 |
		       uint32_t(uint8_t(bytes[at + 3])) << 24;
	};
	int width = 0;
	uint32_t count = u32(4);
	for (char c : text)
		for (uint32_t i = 0; i < count; i++)
			if (u32(8 + 12 * i) == uint32_t(uint8_t(c))) {
				width += uint8_t(bytes[16 + 12 * i]) | uint8_t(bytes[17 + 12 * i])
				                                               << 8;
				break;
			}
	return width;
}

// The first row is under the cursor when the menu opens: its name, "DST
// Rule", starts at x 101; the capitals of "DST" are centred in the bar that
// runs from y 95 to 128.
TEST_F(Fonts, RowTextCentredInTheCursorBar)
{
	ASSERT_NO_FATAL_FAILURE(open());
	ASSERT_EQ(value(0).empty(), false);
	int w = textWidth(readFile(disk.fonts() / "Calibri_14.ufnt"), "DST");
	ASSERT_GT(w, 20);
	const std::vector<uint32_t> &screen = sim::screen();
	int top = -1, bottom = -1;
	for (int y = 90; y < 134; y++)
		for (int x = 101; x < 101 + w; x++) {
			uint32_t p = screen[size_t(y) * sim::kScreenW + x];
			int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
			if (std::min({r, g, b}) >= 0xC0) {
				if (top < 0)
					top = y;
				bottom = y;
			}
		}
	ASSERT_GE(top, 95);
	ASSERT_LE(bottom, 128);
	EXPECT_NEAR(top + bottom, 95 + 128, 1) << top << ".." << bottom;
}

} // namespace
