// Region sizes from the firmware's region table, the range-checked drawing
// calls and their warnings, and the message window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "sim.h"
#include "support/temp_disk.h"
#include "wyvex_private.h"

namespace
{

class Prims : public ::testing::Test
{
      protected:
	support::TempDisk disk{"osdprims"};
	std::string root;
	sim::Config cfg;

	// cfg is a member rather than a local so that a test can change it and reset the sim again, as
	// the test without the firmware table does.
	void SetUp() override
	{
		ASSERT_TRUE(disk.ok) << disk.error;
		root = disk.root.string();
		std::filesystem::create_directories(root + "/ProgramFiles/Settings");
		cfg.diskRoot = root;
		sim::reset(cfg);
	}
	// The whole console comes back, so comparing it with a list also proves that nothing else was
	// printed.
	static std::vector<std::string> warnings()
	{
		return sim::console();
	}
};

TEST_F(Prims, RegionSizesComeFromTheFirmwareTable)
{
	int full = TAP_Osd_Create(0, 0, 720, 576, 0, 0);
	int small = TAP_Osd_Create(10, 20, 100, 50, 0, OSD_FLAG_HIDDEN);
	EXPECT_EQ(GetOSDRegionWidth(word(full)), 720u);
	EXPECT_EQ(GetOSDRegionHeight(word(full)), 576u);
	EXPECT_EQ(GetOSDRegionWidth(word(small)), 100u);
	EXPECT_EQ(GetOSDRegionHeight(word(small)), 50u);
	EXPECT_EQ(isOSDRegionAlive(word(small)), 1);
	// The old handle is used again after the delete: its table entry must now read as size 0.
	TAP_Osd_Delete(word(small));
	EXPECT_EQ(GetOSDRegionWidth(word(small)), 0u);
	EXPECT_EQ(isOSDRegionAlive(word(small)), 0);
	EXPECT_EQ(isOSDRegionAlive(0), 0);

	// A size of 0 in either half of the entry means no region.
	FwOsdInfo *table = static_cast<FwOsdInfo *>(sim::firmwareSymbol(FW_SYM_OSD_INFO));
	ASSERT_NE(table, nullptr);
	// These entries are written straight into the table, without a create call. Entry 500 has a
	// width of 30 but no height, 501 a height of 30 but no width. Entry 502 is alive with a height
	// of 1, and its width must come back as 65535, not as a negative number.
	table[500] = FwOsdInfo{0, 30, 0, {0, 0}};
	table[501] = FwOsdInfo{0, 0, 30, {0, 0}};
	table[502] = FwOsdInfo{0, 65535, 1, {0, 0}};
	EXPECT_EQ(isOSDRegionAlive(500), 0);
	EXPECT_EQ(isOSDRegionAlive(501), 0);
	EXPECT_EQ(isOSDRegionAlive(502), 1);
	EXPECT_EQ(GetOSDRegionWidth(502), 65535u);
}

TEST_F(Prims, WithoutTheFirmwareTableEverySizeIsZero)
{
	// SetUp has already reset the sim with the table present, so the changed configuration needs a
	// second reset.
	cfg.without = {FW_SYM_OSD_INFO};
	sim::reset(cfg);
	int rgn = TAP_Osd_Create(0, 0, 100, 100, 0, 0);
	// The create itself must have worked, or the zeros below would only show a failed region and
	// not the missing table.
	ASSERT_GE(rgn, 128);
	EXPECT_EQ(GetOSDRegionWidth(word(rgn)), 0u);
	EXPECT_EQ(GetOSDRegionHeight(word(rgn)), 0u);
	EXPECT_EQ(isOSDRegionAlive(word(rgn)), 0);
}

// The sum is reported from the screen size upwards: 0 + 719 passes in silence while 0 + 720 is
// reported, and likewise 575 and 576 downwards. The start positions are checked before the sums,
// and the host's result comes last.
TEST_F(Prims, CreateWarnsInOrderAndStillCallsTheHost)
{
	struct Case {
		dword x, y, w, h;
		bool created;
		std::vector<std::string> lines;
	} cases[] = {
	        {0, 0, 719, 575, true, {}},
	        // A region that ends at the screen's right or bottom edge is
	        // reported too.
	        {0,
	         0,
	         720,
	         576,
	         true,
	         {"TAP_Osd_Create_Chk Warning: x(0) + w(720) out of range @ caller",
	          "TAP_Osd_Create_Chk Warning: y(0) + h(576) out of range @ caller"}},
	        {800,
	         600,
	         10,
	         20,
	         false,
	         {"TAP_Osd_Create_Chk Warning: x(800) out of range @ caller",
	          "TAP_Osd_Create_Chk Warning: y(600) out of range @ caller",
	          "TAP_Osd_Create_Chk Warning: x(800) + w(10) out of range @ caller",
	          "TAP_Osd_Create_Chk Warning: y(600) + h(20) out of range @ caller",
	          "TAP_Osd_Create_Chk Warning: TAP_Osd_Create() returned -1 @ caller"}},
	};
	for (const Case &c : cases) {
		// Empties the console, so that each case is compared with its own lines only.
		sim::reset(cfg);
		int rgn = TAP_Osd_Create_Chk("caller", c.x, c.y, c.w, c.h, 0, 0);
		// A handle of 128 or more counts as a region that was made; the host's failure value -1
		// falls below that.
		EXPECT_EQ(rgn >= 128, c.created) << c.x;
		if (c.created) {
			ASSERT_NE(sim::region(rgn), nullptr);
			EXPECT_EQ(sim::region(rgn)->w, int(c.w));
		} else {
			EXPECT_EQ(rgn, -1);
		}
		EXPECT_EQ(warnings(), c.lines) << c.x;
	}
}

// Every result below 128 is reported, and handed back unchanged: a host may
// give small numbers as well as negative ones for a region it did not make.
int hostResult;
// Takes the place of TAP_Osd_Create, which is a plain function pointer. The result therefore
// travels through the global hostResult and not through a capture.
int createGiving(dword, dword, dword, dword, byte, dword)
{
	return hostResult;
}

TEST_F(Prims, CreateReportsEveryResultBelow128)
{
	// The pointer outlives this test, so it is kept here and put back at the end. The checks in
	// between are EXPECTs, which do not leave the function early and so cannot skip the restore.
	auto *const host = TAP_Osd_Create;
	TAP_Osd_Create = createGiving;
	// 127 and 128 lie on either side of the limit. The box of 10 by 10 at the origin is within
	// range, so the result is the only thing left to warn about.
	for (int result : {-1, 0, 1, 127, 128, 200}) {
		SCOPED_TRACE(result);
		sim::reset(cfg);
		hostResult = result;
		EXPECT_EQ(TAP_Osd_Create_Chk("caller", 0, 0, 10, 10, 0, 0), result);
		std::vector<std::string> expected;
		if (result < 128)
			expected.push_back(
			        "TAP_Osd_Create_Chk Warning: TAP_Osd_Create() returned " +
			        std::to_string(result) + " @ caller");
		EXPECT_EQ(warnings(), expected);
	}
	TAP_Osd_Create = host;
}

TEST_F(Prims, FillBoxWarnsInOrderAndStillFills)
{
	// Made with the unchecked call, so that the full-screen size adds no warnings of its own.
	int rgn = TAP_Osd_Create(0, 0, 720, 576, 0, 0);
	// 710 + 10 = 720 and 570 + 6 = 576 reach the edge exactly. That is reported, yet the last
	// pixel of the screen, (719, 575), must still be filled.
	EXPECT_EQ(TAP_Osd_FillBox_Chk("fill", word(rgn), 710, 570, 10, 6, 0xFF0000FF), 0);
	EXPECT_EQ(sim::region(rgn)->at(719, 575), 0xFF0000FFu);
	EXPECT_EQ(warnings(),
	          (std::vector<std::string>{
	                  "TAP_Osd_FillBox_Chk Warning: x(710) + w(10) out of range @ fill",
	                  "TAP_Osd_FillBox_Chk Warning: y(570) + h(6) out of range @ fill"}));

	sim::reset(cfg);
	// Everything is wrong at once, which fixes the order: the region, the start positions, the
	// sums, and last the host's result, known only after the call.
	EXPECT_EQ(TAP_Osd_FillBox_Chk("nowhere", 999, 720, 576, 1, 1, 0), -1);
	EXPECT_EQ(warnings(),
	          (std::vector<std::string>{
	                  "TAP_Osd_FillBox_Chk Warning: rgn(999) points to an undefined region @ "
	                  "nowhere",
	                  "TAP_Osd_FillBox_Chk Warning: x(720) out of range @ nowhere",
	                  "TAP_Osd_FillBox_Chk Warning: y(576) out of range @ nowhere",
	                  "TAP_Osd_FillBox_Chk Warning: x(720) + w(1) out of range @ nowhere",
	                  "TAP_Osd_FillBox_Chk Warning: y(576) + h(1) out of range @ nowhere",
	                  "TAP_Osd_FillBox_Chk Warning: TAP_Osd_FillBox() returned -1 @ nowhere"}));
}

TEST_F(Prims, CopyWarnsInOrderAndStillCopies)
{
	int source = TAP_Osd_Create(0, 0, 100, 50, 0, OSD_FLAG_HIDDEN);
	int target = TAP_Osd_Create(0, 0, 200, 100, 0, 0);
	TAP_Osd_FillBox(word(source), 0, 0, 100, 50, 0xFF00FF00);
	// All four starts lie inside their regions and all four ends outside: 90 + 20 > 100 and 40 +
	// 20 > 50 in the source, 185 + 20 > 200 and 90 + 20 > 100 in the target. The first source
	// pixel must still arrive at (185, 90).
	EXPECT_EQ(TAP_Osd_Copy_Chk("copy", word(source), word(target), 90, 40, 20, 20, 185, 90, 0),
	          0);
	EXPECT_EQ(sim::region(target)->at(185, 90), 0xFF00FF00u);
	EXPECT_EQ(warnings(),
	          (std::vector<std::string>{
	                  "TAP_Osd_Copy_Chk Warning: (srcX(90) + w(20)) > srcRgnW(100) @ copy",
	                  "TAP_Osd_Copy_Chk Warning: (srcY(40) + h(20)) > srcRgnH(50) @ copy",
	                  "TAP_Osd_Copy_Chk Warning: (dstX(185) + w(20)) > dstRgnW(200) @ copy",
	                  "TAP_Osd_Copy_Chk Warning: (dstY(90) + h(20)) > dstRgnH(100) @ copy"}));

	sim::reset(cfg);
	// Undefined regions have size 0, so even position 0 is reported, and 0 + 1 > 0 as well. Unlike
	// the fill, the copy prints no separate line about an undefined region.
	EXPECT_EQ(TAP_Osd_Copy_Chk("gone", 900, 901, 0, 0, 1, 1, 0, 0, 0), -1);
	EXPECT_EQ(warnings(),
	          (std::vector<std::string>{
	                  "TAP_Osd_Copy_Chk Warning: srcX(0) >= srcRgnW(0) @ gone",
	                  "TAP_Osd_Copy_Chk Warning: srcY(0) >= srcRgnH(0) @ gone",
	                  "TAP_Osd_Copy_Chk Warning: (srcX(0) + w(1)) > srcRgnW(0) @ gone",
	                  "TAP_Osd_Copy_Chk Warning: (srcY(0) + h(1)) > srcRgnH(0) @ gone",
	                  "TAP_Osd_Copy_Chk Warning: dstX(0) >= dstRgnW(0) @ gone",
	                  "TAP_Osd_Copy_Chk Warning: dstY(0) >= dstRgnH(0) @ gone",
	                  "TAP_Osd_Copy_Chk Warning: (dstX(0) + w(1)) > dstRgnW(0) @ gone",
	                  "TAP_Osd_Copy_Chk Warning: (dstY(0) + h(1)) > dstRgnH(0) @ gone",
	                  "TAP_Osd_Copy_Chk Warning: TAP_Osd_Copy() returned -1 @ gone"}));
}

// What is on the screen while the message window waits: TAP_Delay is
// replaced by a spy that looks before it lets the host wait.
struct Shown {
	// Copies, because the window's region is gone by the time the test looks at it.
	std::vector<sim::Region> regions;
	std::vector<uint32_t> screen;
	dword window = 0;
	int delays = 0;
};
Shown shown;
// Set before TAP_Delay is replaced; spyDelay passes the wait on through it.
void (*hostDelay)(dword);

void spyDelay(dword ticks)
{
	// Regions are appended on every call, so a test that expects one region also relies on a
	// single delay.
	for (int h : sim::regions())
		shown.regions.push_back(*sim::region(h));
	shown.screen = sim::screen();
	shown.window = wyv_rgn;
	shown.delays++;
	// The host still gets the ticks, which is what sim::delayedTicks() reports afterwards.
	hostDelay(ticks);
}

class MessageWindow : public Prims
{
      protected:
	void SetUp() override
	{
		Prims::SetUp();
		// shown is a global; without this the regions and delays of the test before would be
		// counted again. The host's pointer must be saved before the swap, or spyDelay would end
		// up calling itself.
		shown = Shown();
		hostDelay = TAP_Delay;
		TAP_Delay = spyDelay;
	}
	void TearDown() override
	{
		TAP_Delay = hostDelay;
		Prims::TearDown();
	}
	static int textWidth(const char *text)
	{
		return TAP_Osd_GetW(text, 0, 2);
	}
};

TEST_F(MessageWindow, TitleAndTwoLinesCentredOnTheScreen)
{
	const char *title = "Chronavel", *line1 = "failed to load Calibri_14.ufnt",
	           *line2 = "Please install the font";
	// Syncs are compared with this starting count, not with an absolute number.
	int syncs = sim::syncCount();
	ShowMessageWin(title, line1, line2, 300);

	int width = std::max({textWidth(title), textWidth(line1), textWidth(line2)}) + 20;
	ASSERT_EQ(shown.regions.size(), 1u); // the hidden drawing region is gone
	const sim::Region &w = shown.regions[0];
	EXPECT_EQ(w.flags & OSD_FLAG_HIDDEN, 0u);
	EXPECT_EQ(shown.window, dword(w.handle));
	EXPECT_EQ(w.x, (720 - width) / 2);
	// The height is three lines of 26 pixels plus a frame of 5 at the top and bottom, 88, and (576
	// - 88) / 2 = 244.
	EXPECT_EQ(w.y, 244);
	EXPECT_EQ(w.w, width);
	EXPECT_EQ(w.h, 88);
	// A frame of 5 pixels around the background, shown on the screen.
	for (auto [x, y] : {std::pair{0, 0}, {4, 40}, {width - 1, 87}, {width / 2, 83}})
		EXPECT_EQ(w.at(x, y), 0xFF9C9C9Cu) << x << "," << y;
	for (auto [x, y] : {std::pair{5, 5}, {width - 6, 82}, {6, 40}})
		EXPECT_EQ(w.at(x, y), 0xFF192952u) << x << "," << y;
	EXPECT_EQ(shown.screen[size_t(w.y) * 720 + w.x], 0xFF9C9C9Cu);

	// Title centred at the top, each line 26 pixels lower.
	std::vector<sim::PutSCall> calls = sim::putSCalls();
	ASSERT_EQ(calls.size(), 3u);
	EXPECT_EQ(calls[0].text, title);
	EXPECT_EQ(calls[1].text, line1);
	EXPECT_EQ(calls[2].text, line2);
	EXPECT_EQ(calls[0].x, 5);
	EXPECT_EQ(calls[0].y, 5);
	EXPECT_EQ(calls[1].y, 31);
	EXPECT_EQ(calls[2].y, 57);
	// The title in its colour above the first line, the lines in theirs.
	auto count = [&](uint32_t color, int y0, int y1) {
		// Counts exact matches in the rows from y0 up to but not including y1.
		int n = 0;
		for (int y = y0; y < y1; y++)
			for (int x = 0; x < width; x++)
				n += w.at(x, y) == color;
		return n;
	};
	EXPECT_GT(count(0xFFFFFF52, 5, 31), 0);
	EXPECT_EQ(count(0xFFFFFF52, 31, 88), 0);
	EXPECT_EQ(count(0xFFE6FFE6, 0, 31), 0);
	EXPECT_GT(count(0xFFE6FFE6, 31, 57), 0);
	EXPECT_GT(count(0xFFE6FFE6, 57, 83), 0);

	// Shown for the delay, then removed again.
	EXPECT_EQ(shown.delays, 1);
	EXPECT_EQ(sim::delayedTicks(), 300);
	EXPECT_TRUE(sim::regions().empty());
	EXPECT_EQ(wyv_rgn, 0u);
	EXPECT_EQ(sim::syncCount(), syncs + 2);
	EXPECT_TRUE(warnings().empty());
}

// A text of 700 pixels or more makes the window as wide as the screen; the
// checked calls report its edge and go on.
TEST_F(MessageWindow, WideTextTakesTheWholeWidth)
{
	std::string wide(47, 'W');
	ASSERT_GE(textWidth(wide.c_str()), 700);
	// The null pointer ends the list of lines.
	const char *lines[] = {"T", wide.c_str(), nullptr};
	ShowMessageWindow(lines, 0xFF111111, 0xFF222222, 0xFF333333, 0xFF444444, 7);
	ASSERT_EQ(shown.regions.size(), 1u);
	EXPECT_EQ(shown.regions[0].x, 0);
	EXPECT_EQ(shown.regions[0].w, 720);
	// Two lines of 26 pixels plus twice the frame of 5.
	EXPECT_EQ(shown.regions[0].h, 62);
	EXPECT_EQ(shown.regions[0].y, (576 - 62) / 2);
	EXPECT_EQ(shown.regions[0].at(0, 0), 0xFF111111u);
	EXPECT_EQ(shown.regions[0].at(719, 30), 0xFF111111u);
	// 714 is the last column inside the right-hand frame, which takes 715 to 719.
	EXPECT_EQ(shown.regions[0].at(714, 30), 0xFF444444u);
	EXPECT_EQ(sim::delayedTicks(), 7);
	EXPECT_EQ(warnings(), (std::vector<std::string>{"TAP_Osd_Create_Chk Warning: x(0) + w(720) "
	                                                "out of range @ ShowMessageWindow A",
	                                                "TAP_Osd_FillBox_Chk Warning: x(0) + "
	                                                "w(720) out of range @ ShowMessageWindow A",
	                                                "TAP_Osd_Create_Chk Warning: x(0) + w(720) "
	                                                "out of range @ ShowMessageWindow B"}));
}

TEST_F(MessageWindow, EndWithoutWindowStillSyncsAndNoTextShowsNothing)
{
	int rgn = TAP_Osd_Create(0, 0, 10, 10, 0, 0);
	int syncs = sim::syncCount();
	// No message window is up here, so the region made above must survive the call.
	EndMessageWin();
	EXPECT_EQ(sim::syncCount(), syncs + 1);
	EXPECT_NE(sim::region(rgn), nullptr);

	// A null list and a list that starts with its end marker are treated alike: no window and no
	// delay. The one region left is the test's own.
	ShowMessageWindow(nullptr, 0, 0, 0, 0, 300);
	const char *none[] = {nullptr};
	ShowMessageWindow(none, 0, 0, 0, 0, 300);
	EXPECT_EQ(shown.delays, 0);
	EXPECT_EQ(sim::regions().size(), 1u);
}

} // namespace
