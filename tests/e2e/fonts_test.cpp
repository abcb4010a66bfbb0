// The plug-in's text as the user sees it: a missing font is announced in the
// message window, and the menu's row text in the standard fonts sits in the
// middle of the cursor bar.
#include <algorithm>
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
	std::vector<std::string> window = {"Chronavel v0.05", "failed to load Calibri_14.ufnt",
	                                   "Please install the font"};
	ASSERT_GE(texts.size(), 3u);
	EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 3), window);
	EXPECT_GE(sim::delayedTicks(), 300);

	std::string log = readFile(disk.settings() / "Wyvex.log");
	EXPECT_NE(log.find(" FontManager UC: failed to load Calibri_14.ufnt (looked in "
	                   "/ProgramFiles/Settings/Fonts)\r\n"),
	          std::string::npos)
	        << log;
	// The window is gone again; the menu is on the screen.
	EXPECT_NE(osdRgn(), 0);
	EXPECT_EQ(*sym<dword>("wyv_rgn"), 0u);
}

// A translation in a script the fonts do not have (Thai on a receiver set to
// language 17): each missing glyph is logged once while the fonts are loaded,
// and keys add nothing to the log.
TEST_F(Fonts, TextWithoutGlyphsDoesNotGrowTheLogPerKey)
{
	const std::string thai = "th_000=ตั้งค่า DST.INI\r\n"
	                         "th_001=เฟิร์มแวร์\r\n"
	                         "th_002=ยุโรป\r\n"
	                         "th_003=กำหนดเอง\r\n"
	                         "th_004=แรก\r\n"
	                         "th_005=ที่สอง\r\n"
	                         "th_006=ที่สาม\r\n"
	                         "th_007=ที่สี่\r\n"
	                         "th_008=สุดท้าย\r\n"
	                         "th_009=จ.\r\n"
	                         "th_010=อ.\r\n"
	                         "th_011=พ.\r\n"
	                         "th_012=พฤ.\r\n"
	                         "th_013=ศ.\r\n"
	                         "th_014=ส.\r\n"
	                         "th_015=อา.\r\n"
	                         "th_016=ม.ค.\r\n"
	                         "th_017=ก.พ.\r\n"
	                         "th_018=มี.ค.\r\n"
	                         "th_019=เม.ย.\r\n"
	                         "th_020=พ.ค.\r\n"
	                         "th_021=มิ.ย.\r\n"
	                         "th_022=ก.ค.\r\n"
	                         "th_023=ส.ค.\r\n"
	                         "th_024=ก.ย.\r\n"
	                         "th_025=ต.ค.\r\n"
	                         "th_026=พ.ย.\r\n"
	                         "th_027=ธ.ค.\r\n"
	                         "th_028=กฎ DST\r\n"
	                         "th_029=เริ่ม DST ครั้งถัดไป\r\n"
	                         "th_030=สิ้นสุด DST ครั้งถัดไป\r\n"
	                         "th_031=เขตเวลาปัจจุบัน\r\n"
	                         "th_032=ออก\r\n"
	                         "th_033=บันทึก\r\n"
	                         "th_034=โหลดใหม่\r\n"
	                         "th_035=ใช่\r\n"
	                         "th_036=ไม่\r\n"
	                         "th_037=ออกจาก Chronavel?\r\n"
	                         "th_038=บันทึกการตั้งค่า DST?\r\n"
	                         "th_039=ปิด\r\n"
	                         "th_040=เปิด\r\n"
	                         "th_041=ไม่ทราบ\r\n"
	                         "th_042=ลำดับ\r\n"
	                         "th_043=วันในสัปดาห์\r\n"
	                         "th_044=เดือน\r\n"
	                         "th_045=ชั่วโมง\r\n"
	                         "th_046=นาที\r\n";
	ASSERT_TRUE(writeFile(disk.settings() / "Chronavel.lng", thai));
	cfg.language = 17;
	ASSERT_NO_FATAL_FAILURE(open());
	auto lines = [&] {
		std::string log = readFile(disk.settings() / "Wyvex.log");
		return std::count(log.begin(), log.end(), '\n');
	};
	long opened = lines();
	EXPECT_GT(opened, 0);
	ASSERT_TRUE(moveTo(5));
	// The first round shows November for the first time; the second shows
	// nothing new.
	long afterFirst = 0;
	for (int round = 0; round < 2; round++) {
		sim::sendKey(kRight);
		EXPECT_EQ(value(5), "\xE0\xB8\x9E.\xE0\xB8\xA2."); // November, in Thai
		for (dword key : {kLeft, kUp, kDown})
			sim::sendKey(key);
		if (round == 0)
			afterFirst = lines();
	}
	EXPECT_LE(afterFirst - opened, 7 * 2);
	EXPECT_EQ(lines(), afterFirst);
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
