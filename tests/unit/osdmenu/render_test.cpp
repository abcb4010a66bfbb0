// The menu's pixels: background, title, rows with numbers, names and values,
// the cursor bar with its value arrows, separators, the scroll bar and the
// button bar. Block fonts make every text a solid rectangle of 3 x 4 pixels
// per character, drawn at its exact position.
#include <algorithm>
#include <cstring>

#include "fixture.h"

namespace
{

using menutest::Box;
using menutest::inkBox;
using menutest::kBlockH;
using menutest::kBlockW;

using Render = MenuTest;

// Builds menus on a simulated screen, lets OSDMenuUpdate paint them, and compares the region's
// pixels with positions worked out here. Text is found by its colour: rowInk measures what was
// drawn in one column of a row, textBox says what should be there, and barPixel supplies the
// cursor bar that lies beneath. Menu, fonts and region are global, so a menu is destroyed before
// the next one is built. The block font tests check exact positions; the RenderReal tests compare
// whole repaints, where anti-aliased text could build up.
constexpr uint32_t kWhite = 0xFFFFFFFF, kGrey = 0xFF80808C, kListFill = 0xFF1E1E1E,
                   kBackground = 0xFF101010;

// Ten rows are visible, 37 pixels apart, so row 9 starts at 428. The cursor bar takes the first 34
// pixels of a row, and the separator lies 35 and 36 pixels below its top.
int rowTop(int row)
{
	return 95 + 37 * row;
}

// In the string given to build, S stands for a selectable item and - for an unselectable one. Item
// k gets a name of k + 1 characters, which lets the tests tell the items apart by width.
std::string All(int n)
{
	return std::string(n, 'S');
}

// Holds only for the fonts whose characters are kBlockW wide. Sizes 12 and 20 have widths of their
// own, so their boxes are written out where they are needed.
Box textBox(int x, int y, int chars)
{
	return {x, y, kBlockW * chars, kBlockH};
}

// The cursor bar's pixels at column x, row y of the bar.
uint32_t barPixel(int x, int y)
{
	static std::vector<uint32_t> bar = menutest::picture(&_SelectionBar_Blue_100x34_Gd);
	// The picture is 100 pixels wide and repeats, so column 250 of the bar is column 50 of the
	// picture. y must stay within the picture's 34 rows.
	return bar[size_t(y) * 100 + x % 100];
}

// The text ink of one row's column in the given colour; on the cursor row
// the bar lies under the text.
Box rowInk(int row, uint32_t color, int x0, int x1)
{
	const MenuRecord &m = Menu[CurrentMenuLevel];
	// The bar starts at x 60, so screen positions are turned into positions within the bar.
	menutest::Under bar = [row](int x, int y) { return barPixel(x - 60, y - rowTop(row)); };
	// The scan stops after 34 rows and so leaves out the separator. The bar is expected only under
	// the cursor's row: with item 4 at the top and the cursor on item 13, that is row 9.
	return inkBox(sim::region(OSDRgn), color, x0, rowTop(row), x1, rowTop(row) + 34,
	              m.firstVisibleItem + row == m.currentItem ? bar : menutest::Under());
}

TEST_F(Render, BackgroundTitleAndSubtitle)
{
	build("SS", true);
	OSDMenuUpdate(0);
	const sim::Region *r = menuRegion();
	ASSERT_NE(r, nullptr);
	EXPECT_EQ(r->x, 0);
	EXPECT_EQ(r->y, 0);
	EXPECT_EQ(r->w, 720);
	EXPECT_EQ(r->h, 576);
	for (auto [x, y] : {std::pair{0, 0}, {719, 0}, {0, 575}, {719, 575}, {30, 300}, {700, 80}})
		EXPECT_EQ(r->at(x, y), kBackground) << x << "," << y;
	// This grey must appear nowhere else in the region, as the whole screen is searched.
	EXPECT_EQ(inkBox(r, 0xFF808080, 0, 0, 720, 576), (Box{50, 479, 614, 2}));
	EXPECT_EQ(inkBox(r, 0xFFE6E6FA, 0, 0, 720, 95),
	          (Box{53, 37, 9 * menutest::kBlockW20, kBlockH}));
	// "Configure DST.INI" ends at the right limit 658.
	EXPECT_EQ(inkBox(r, 0xFF666666, 0, 0, 720, 95), textBox(658 - 17 * kBlockW, 49, 17));
	OSDMenuDestroy();
	// The list area, seen where no bar covers its top row.
	build("SS", true);
	menu().currentItem = 1;
	OSDMenuUpdate(0);
	r = menuRegion();
	// The box spans the whole list, 60 to 659 and 96 to 462, although the bar and the separators
	// lie within it.
	EXPECT_EQ(inkBox(r, kListFill, 0, 0, 720, 576), (Box{60, 96, 600, 367}));
	OSDMenuDestroy();
}

TEST_F(Render, RowsShowNumberNameAndValueOfTheVisibleItems)
{
	build(All(14), true);
	struct View {
		int cursor, first;
	} views[] = {{0, 0}, {13, 4}, {3, 3}, {13, 4}};
	// The list scrolls only as far as the cursor needs. At item 13 of 14 the ten rows start at 4;
	// going back up they stay there until the cursor reaches item 3, which then becomes the top
	// row.
	for (const View &v : views) {
		// Moving the cursor by keys sets the window the way a user sees it.
		while (menu().currentItem != v.cursor) {
			menu().currentItem += menu().currentItem < v.cursor ? 1 : -1;
			OSDCalcIndices();
		}
		OSDMenuUpdate(0);
		ASSERT_EQ(menu().firstVisibleItem, v.first) << "cursor " << v.cursor;
		for (int row = 0; row < 10; row++) {
			// Text sits 6 pixels below the top of its row.
			int k = v.first + row, y = 101 + 37 * row;
			// The three scans split the row at 101 and 350, so that number, name and value are
			// each measured alone.
			EXPECT_EQ(rowInk(row, kWhite, 60, 101), textBox(71, y, 2)) << k;
			EXPECT_EQ(rowInk(row, kWhite, 101, 350), textBox(101, y, k + 1)) << k;
			EXPECT_EQ(rowInk(row, kWhite, 350, 660), textBox(395, y, 1)) << k;
		}
	}
	OSDMenuDestroy();
}

TEST_F(Render, RowsPastTheLastItemShowOnlyTheirGreyNumber)
{
	build("S-SSS", true);
	OSDMenuUpdate(0);
	// An unselectable item is grey.
	EXPECT_EQ(rowInk(1, kGrey, 60, 101), textBox(71, 138, 2));
	EXPECT_EQ(rowInk(1, kGrey, 101, 350), textBox(101, 138, 2));
	EXPECT_EQ(rowInk(1, kGrey, 350, 660), textBox(395, 138, 1));
	EXPECT_EQ(rowInk(1, kWhite, 60, 660), Box{});
	// Five items fill rows 0 to 4. The scan covers the full width of the rows below, so a stray
	// name or value would widen the box.
	for (int row = 5; row < 10; row++) {
		EXPECT_EQ(rowInk(row, kGrey, 60, 660), textBox(71, 101 + 37 * row, 2)) << row;
		EXPECT_EQ(rowInk(row, kWhite, 60, 660), Box{}) << row;
	}
	// Without numbers the names start at 76 and the empty rows stay empty.
	OSDMenuDestroy();
	// The last three arguments of build switch the value arrows, the value column and the number
	// column.
	build("SS", true, false, true, false);
	OSDMenuUpdate(0);
	EXPECT_EQ(rowInk(1, kWhite, 60, 350), textBox(76, 138, 2));
	EXPECT_EQ(rowInk(5, kGrey, 60, 660), Box{});
	OSDMenuDestroy();
}

TEST_F(Render, NumbersBeyondNinetyNineWidenTheNumberColumn)
{
	OSDMenuInitialize(1, 1, 0, "T", "S");
	for (int k = 0; k < 1001; k++)
		OSDMenuItemAdd("ab", "v", 1, 0, k);
	// Item k shows the number k + 1, so item 99 is the first with three digits and item 999 the
	// first with four. Each further digit moves the name 10 pixels to the right.
	struct Case {
		int item, nameX, digits;
	} cases[] = {{0, 101, 2}, {98, 101, 2}, {99, 111, 3}, {998, 111, 3}, {999, 121, 4}};
	for (const Case &c : cases) {
		menu().currentItem = c.item;
		OSDMenuUpdate(0);
		// The cursor was set directly, and the update scrolls it into view, so the row is known
		// only after the update.
		int row = c.item - menu().firstVisibleItem, y = 101 + 37 * row;
		EXPECT_EQ(rowInk(row, kWhite, 60, c.nameX), textBox(71, y, c.digits)) << c.item;
		EXPECT_EQ(rowInk(row, kWhite, c.nameX, 350), textBox(c.nameX, y, 2)) << c.item;
	}
	OSDMenuDestroy();
}

// A UFNT file of the printable ASCII characters, each 4 pixels high and as
// wide as the function says.
std::string fontOfWidths(int (*width)(int codePoint))
{
	// The file holds an 8-byte head of magic and count, then a 12-byte record for each character
	// with code, offset, width and height, then the bitmaps at one byte per pixel. With 95
	// characters the first bitmap starts at 8 + 12 * 95 = 1148.
	const int first = 0x20, last = 0x7E, n = last - first + 1;
	std::string s = "UFNT", bitmaps;
	menutest::put32(s, n);
	uint32_t offset = 8 + 12 * n;
	for (int cp = first; cp <= last; cp++) {
		menutest::put32(s, cp);
		menutest::put32(s, offset);
		menutest::put16(s, width(cp));
		menutest::put16(s, kBlockH);
		// Must advance by exactly what is appended to bitmaps below, or all later characters would
		// point to the wrong pixels.
		offset += width(cp) * kBlockH;
		bitmaps += std::string(size_t(width(cp)) * kBlockH, char(0xFF));
	}
	return s + bitmaps;
}

// Title, subtitle, button labels and item numbers each stop at their own
// limit. In the title, subtitle and label fonts W is 3 pixels wide and every
// other character 1, so that a cut text ends exactly at its limit; in the
// number font "01", "100" and "1000" are exactly as wide as their columns,
// and "02", "102" and "1002" lose their last digit.
TEST_F(Render, TextsStopAtTheirLimits)
{
	auto narrow = [](int cp) { return cp == 'W' ? 3 : 1; };
	// "01" measures 10 + 19 = 29, "100" 39 and "1000" 49, the room from 71 to 100, 110 and 120.
	// "02" would need 30, so only its 0 of 10 pixels is drawn; in the same way "102" shrinks to 29
	// and "1002" to 39.
	auto digits = [](int cp) { return cp == '0' ? 10 : cp == '1' ? 19 : cp == '2' ? 20 : 3; };
	for (const char *name : {"Calibri_20.ufnt", "Calibri_16.ufnt", "Calibri_12.ufnt"})
		ASSERT_TRUE(menutest::writeFile(disk.fonts() / name, fontOfWidths(narrow)));
	ASSERT_TRUE(menutest::writeFile(disk.fonts() / "Calibri_14.ufnt", fontOfWidths(digits)));
	const struct {
		// The first title measures 120 * 3 + 10 = 370 and fits. The second measures 200 * 3 + 55 =
		// 655 and is cut to the 605 pixels between 53 and 658.
		std::string title;
		int titleWidth;
	} titles[] = {{std::string(120, 'W') + std::string(10, 'i'), 370},
	              {std::string(200, 'W') + std::string(55, 'i'), 655}};
	// 190 * 3 + 65 = 635 pixels, too long for the bar. The cut falls among the narrow letters, so
	// it can land exactly on 670.
	const std::string label = std::string(190, 'W') + std::string(65, 'b');
	for (const auto &t : titles) {
		SCOPED_TRACE(t.titleWidth);
		OSDMenuInitialize(1, 1, 0, t.title.c_str(), std::string(255, 's').c_str());
		for (int k = 0; k < 1002; k++)
			OSDMenuItemAdd("ab", "v", 1, 0, k);
		OSDMenuButtonAdd(2, 17, label.c_str());
		const struct {
			int item, numberWidth;
		} rows[] = {{0, 29}, {1, 10}, {99, 39}, {101, 29}, {999, 49}, {1001, 39}};
		for (const auto &row : rows) {
			SCOPED_TRACE(row.item);
			menu().currentItem = row.item;
			OSDMenuUpdate(0);
			const sim::Region *r = menuRegion();
			EXPECT_EQ(inkBox(r, 0xFFE6E6FA, 0, 0, 720, 60),
			          (Box{53, 37, std::min(t.titleWidth, 658 - 53), kBlockH}));
			// The subtitle follows the title's full width, even where the title itself was cut. 58
			// + 370 = 428 leaves 229 of its 255 pixels; 58 + 655 = 713 is past the limit, so
			// nothing of it is drawn.
			int start = 58 + t.titleWidth;
			EXPECT_EQ(inkBox(r, 0xFF666666, 0, 0, 720, 95),
			          start < 658 ? (Box{start, 49, 658 - 1 - start, kBlockH}) : Box{});
			const MenuButton &b = menu().buttons[0];
			int labelX = b.x + b.icon->width + 2;
			EXPECT_EQ(inkBox(r, 0xFFE6E6FA, 0, 500, 720, 530),
			          (Box{labelX, 511, 670 - labelX, kBlockH}));
			int line = row.item - menu().firstVisibleItem;
			// The right limit of the number column. The name starts one pixel further on, which is
			// where the scan below ends.
			int column = row.item < 99 ? 100 : row.item < 999 ? 110 : 120;
			EXPECT_EQ(rowInk(line, kWhite, 60, column + 1),
			          (Box{71, 101 + 37 * line, row.numberWidth, kBlockH}));
		}
		OSDMenuDestroy();
	}
}

TEST_F(Render, ALongNameEndsBeforeTheValueColumn)
{
	OSDMenuInitialize(1, 1, 1, "T", "S");
	OSDMenuItemAdd(std::string(120, 'n').c_str(), "v", 1, 0, 0);
	OSDMenuItemAdd(std::string(120, 'n').c_str(), "", 1, 0, 0);
	OSDMenuUpdate(0);
	// Scans on to 395, where the value starts, so that a name running past its limit of 350 would
	// be seen.
	Box name = rowInk(0, kWhite, 101, 395);
	EXPECT_EQ(name.x, 101);
	EXPECT_LE(name.x + name.w, 350);
	EXPECT_GT(name.w, 200) << "cut with an ellipsis, not dropped";
	OSDMenuDestroy();
	// Without a value column the name may run to 645: 127 characters fit.
	OSDMenuInitialize(0, 1, 1, "T", "S");
	OSDMenuItemAdd(std::string(250, 'n').c_str(), "value", 1, 1, 0);
	OSDMenuUpdate(0);
	// 127 of the 250 characters are drawn. At 3 pixels each they end at 101 + 381 = 482, so here
	// the number of characters ends the name before the pixel limit does.
	EXPECT_EQ(rowInk(0, kWhite, 101, 720), textBox(101, 101, 127));
	OSDMenuDestroy();
}

TEST_F(Render, CursorBarSeparatorsAndValueArrows)
{
	const sim::Region *r;
	// Bar composed of the bar picture and an arrow drawn over it.
	auto arrowOnBar = [](const TapImage *arrow, int barX) {
		// The expected pixels are composed with the host's own drawing call in a hidden region, so
		// the arrow's see-through parts come out as they do in the menu.
		int rgn = TAP_Osd_Create(0, 0, 100, 34, 0, OSD_FLAG_HIDDEN);
		TAP_Osd_PutGd(rgn, 0, 0, &_SelectionBar_Blue_100x34_Gd, 0);
		TAP_Osd_PutGd(rgn, barX, 10, arrow, 1);
		auto px = menutest::block(sim::region(rgn), barX, 10, 10, 15);
		TAP_Osd_Delete(rgn);
		return px;
	};
	// The arrows stand at 370 and 640 on the screen. The bar starts at 60 and repeats every 100
	// pixels, so these are columns 310 and 580 of the bar, or 10 and 80 of its picture.
	std::vector<uint32_t> left = arrowOnBar(&_pfeil_l_Gd, 10),
	                      right = arrowOnBar(&_pfeil_r_Gd, 80);
	std::vector<uint32_t> plainLeft(150), plainRight(150);
	for (int j = 0; j < 15; j++)
		for (int i = 0; i < 10; i++) {
			plainLeft[j * 10 + i] = barPixel(10 + i, 10 + j);
			plainRight[j * 10 + i] = barPixel(80 + i, 10 + j);
		}
	// If both were equal, the comparisons below could not tell a row with arrows from one without.
	ASSERT_NE(left, plainLeft) << "the arrow picture shows on the bar";

	build("SSS-SSS", true, true);
	// Item 5 can still be selected but loses its arrows, which is the one false case below.
	menu().items[5].valueArrows = 0;
	struct Case {
		int cursor;
		bool arrows;
	} cases[] = {{0, true}, {2, true}, {5, false}, {6, true}};
	for (const Case &c : cases) {
		menu().currentItem = c.cursor;
		OSDMenuUpdate(0);
		r = menuRegion();
		for (int row = 0; row < 10; row++) {
			int top = rowTop(row);
			if (row == c.cursor) {
				// Bar pixels wherever no text or arrow is drawn.
				int wrong = 0;
				// The two ranges leave out number and name on the left, the left arrow and the
				// short value in the middle, and the right arrow at 640.
				for (int y = 0; y < 34; y++)
					for (int x = 60; x < 660; x++)
						if ((x >= 150 && x < 360) || (x >= 400 && x < 640))
							wrong += r->at(x, top + y) !=
							         barPixel(x - 60, y);
				EXPECT_EQ(wrong, 0) << "cursor " << c.cursor;
				// The lines below the cursor's row keep the list's fill, where other rows have
				// their separator.
				EXPECT_EQ(r->at(300, top + 35), kListFill) << "no separator";
				EXPECT_EQ(r->at(300, top + 36), kListFill);
				EXPECT_EQ(menutest::block(r, 370, top + 10, 10, 15),
				          c.arrows ? left : plainLeft)
				        << "cursor " << c.cursor;
				EXPECT_EQ(menutest::block(r, 640, top + 10, 10, 15),
				          c.arrows ? right : plainRight)
				        << "cursor " << c.cursor;
			} else {
				EXPECT_EQ(inkBox(r, kBackground, 60, top + 35, 660, top + 37),
				          (Box{60, top + 35, 600, 2}))
				        << "separator of row " << row;
				EXPECT_EQ(inkBox(r, kListFill, 370, top + 10, 380, top + 25),
				          (Box{370, top + 10, 10, 15}))
				        << "no arrow on row " << row;
			}
		}
	}
	OSDMenuDestroy();

	// A menu without a value column shows no arrows.
	build("SS", true, true, false);
	OSDMenuUpdate(0);
	EXPECT_EQ(menutest::block(menuRegion(), 370, rowTop(0) + 10, 10, 15), plainLeft);
	EXPECT_EQ(menutest::block(menuRegion(), 640, rowTop(0) + 10, 10, 15), plainRight);
	OSDMenuDestroy();
}

TEST_F(Render, TheCursorBarIsTiledFromTheLeftEdgeOfThePicture)
{
	build("S", true);
	OSDMenuUpdate(0);
	// The widths cover two and a half pictures, just under one, the full screen and exactly one.
	// Only the first column of the bar is tied to c.x; the picture does not line up with the
	// screen.
	struct Case {
		int x, y, width;
	} cases[] = {{10, 500, 250}, {300, 20, 99}, {0, 540, 720}, {50, 300, 100}};
	for (const Case &c : cases) {
		// Black everywhere first, so that any pixel drawn outside the bar can be counted
		// afterwards.
		TAP_Osd_FillBox(OSDRgn, 0, 0, 720, 576, 0xFF000000);
		OSDMenuDrawCursor(c.x, c.y, c.width);
		const sim::Region *r = menuRegion();
		int wrong = 0;
		for (int y = 0; y < 34; y++)
			for (int x = 0; x < c.width; x++)
				wrong += r->at(c.x + x, c.y + y) != barPixel(x, y);
		EXPECT_EQ(wrong, 0) << c.width;
		int outside = 0;
		for (int y = 0; y < 576; y++)
			for (int x = 0; x < 720; x++) {
				bool inBar =
				        x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + 34;
				outside += !inBar && r->at(x, y) != 0xFF000000;
			}
		EXPECT_EQ(outside, 0) << "nothing drawn beside the bar, width " << c.width;
	}
}

TEST_F(Render, AnEmptyMenuStillShowsTheCursorBarOnTheTopRow)
{
	OSDMenuInitialize(1, 1, 1, "T", "S");
	OSDMenuUpdate(0);
	const sim::Region *r = menuRegion();
	int wrong = 0;
	// Starts at 150 to stay clear of the row number, which is checked on its own below.
	for (int y = 0; y < 34; y++)
		for (int x = 150; x < 660; x++)
			wrong += r->at(x, 95 + y) != barPixel(x - 60, y);
	EXPECT_EQ(wrong, 0);
	// With no items, row 0 already lies past the last item and shows its number in grey.
	EXPECT_EQ(rowInk(0, kGrey, 60, 101), textBox(71, 101, 2));
	OSDMenuDestroy();
}

TEST_F(Render, ScrollBarAndKnob)
{
	const std::vector<uint32_t> visible = menutest::picture(&_ScrollBarVisible_Gd),
	                            invisible = menutest::picture(&_ScrollBarInvisible_Gd),
	                            knob = menutest::picture(&_ScrollBarKnob_Gd);
	struct Case {
		// The knob travels 321 pixels, from 108 for the first item to 429 for the last, by cursor
		// * 321 / (items - 1) rounded down. For item 7 of 14 that is 7 * 321 / 13 = 172, so the
		// knob is at 280.
		int items, cursor, knobY; // knobY 0: the list fits, no knob
	} cases[] = {{10, 9, 0},   {1, 0, 0},    {11, 0, 108},  {11, 10, 429},
	             {14, 0, 108}, {14, 7, 280}, {14, 13, 429}, {120, 60, 108 + 60 * 321 / 119}};
	for (const Case &c : cases) {
		build(All(c.items), true);
		menu().currentItem = c.cursor;
		OSDMenuUpdate(0);
		const sim::Region *r = menuRegion();
		if (!c.knobY) {
			EXPECT_EQ(menutest::block(r, 662, 95, 16, 368), invisible) << c.items;
		} else {
			// The knob is 14 pixels wide on a track of 16, so one column of the track shows on
			// each side.
			EXPECT_EQ(menutest::block(r, 663, c.knobY, 14, 20), knob)
			        << c.items << " items, cursor " << c.cursor;
			// The track shows above and below the knob.
			std::vector<uint32_t> track = menutest::block(r, 662, 95, 16, 368);
			int wrong = 0;
			for (int y = 0; y < 368; y++)
				for (int x = 0; x < 16; x++) {
					bool underKnob = x >= 1 && x < 15 && y + 95 >= c.knobY &&
					                 y + 95 < c.knobY + 20;
					if (!underKnob)
						wrong += track[y * 16 + x] != visible[y * 16 + x];
				}
			EXPECT_EQ(wrong, 0) << c.items << " items, cursor " << c.cursor;
		}
		OSDMenuDestroy();
	}
}

TEST_F(Render, ButtonBarShowsKeyPicturesAndLabels)
{
	build("S", true);
	OSDMenuButtonAdd(2, 17, "Exit");
	OSDMenuButtonAdd(2, 21, " /");
	OSDMenuButtonAdd(2, 38, "Save");
	OSDMenuButtonAdd(2, 37, "Reload");
	OSDMenuUpdate(0);
	const sim::Region *r = menuRegion();
	for (int i = 0; i < menu().buttonCount; i++) {
		const MenuButton &b = menu().buttons[i];
		// The expected picture is blended with the menu's background, because the key pictures
		// have see-through parts.
		EXPECT_EQ(menutest::block(r, b.x, b.y, b.icon->width, b.icon->height),
		          menutest::picture(b.icon, kBackground, 1))
		        << b.text;
	}
	for (int i = 0; i < menu().buttonCount; i++) {
		const MenuButton &b = menu().buttons[i];
		// The scan for a label ends where the next button begins, or at the screen's edge for the
		// last one.
		int end = i + 1 < menu().buttonCount ? menu().buttons[i + 1].x : 720;
		// The label starts 2 pixels after its picture. The block font also draws the space in " /"
		// as a block, so strlen gives the right width.
		EXPECT_EQ(inkBox(r, 0xFFE6E6FA, b.x + b.icon->width, b.y, end, b.y + 20),
		          (Box{b.x + b.icon->width + 2, 511,
		               menutest::kBlockW12 * int(strlen(b.text)), kBlockH}))
		        << b.text;
	}
	OSDMenuDestroy();
}

using RenderReal = MenuRealFontTest;

TEST_F(RenderReal, EachUpdateRepaintsTheSameScreenWithOneSync)
{
	build(All(14), true, true);
	menu().currentItem = 5;
	int syncs = sim::syncCount();
	OSDMenuUpdate(0);
	// A copy of the pixels; the region itself is painted over by the next update.
	std::vector<uint32_t> first = menuRegion()->px;
	OSDMenuUpdate(0);
	EXPECT_EQ(menuRegion()->px, first) << "anti-aliased text must not build up";
	EXPECT_EQ(sim::syncCount(), syncs + 2);
	// With 1 the menu is painted without a sync, so the count stays where the two updates before
	// left it.
	OSDMenuUpdate(1);
	EXPECT_EQ(sim::syncCount(), syncs + 2);
	EXPECT_EQ(sim::screen(), first);
	// The hidden bar region is made once and reused.
	EXPECT_EQ(sim::regions().size(), 2u);
	OSDMenuDestroy();
	EXPECT_TRUE(sim::regions().empty());
	EXPECT_EQ(OSDMenuLastCursor, 2);
	EXPECT_EQ(OSDMenuSelectionBarRgn, 0);
}

TEST_F(Render, PutSDrawsThreePixelsHigherInTheFiveSizes)
{
	// No menu is built in this test, so the fonts are loaded and freed by hand.
	OSDMenuLoadStdFonts();
	int rgn = TAP_Osd_Create(0, 0, 200, 100, 0, 0);
	struct Case {
		byte size;
		int blockW;
	} cases[] = {{10, kBlockW},
	             {12, menutest::kBlockW12},
	             {14, kBlockW},
	             {16, kBlockW},
	             {20, menutest::kBlockW20}};
	for (const Case &c : cases) {
		TAP_Osd_FillBox(rgn, 0, 0, 200, 100, 0xFF000000);
		// The text is asked for at y 50 and must appear at 47.
		OSDMenuPutS(rgn, 20, 50, 200, "abc", 0xFF00FF00, c.size, 0, 0);
		EXPECT_EQ(inkBox(sim::region(rgn), 0xFF00FF00, 0, 0, 200, 100),
		          (Box{20, 47, 3 * c.blockW, kBlockH}))
		        << int(c.size);
	}
	// Values below, between and above the five sizes: none may fall back to a neighbouring font.
	for (byte size : {0, 18, 11, 255}) {
		TAP_Osd_FillBox(rgn, 0, 0, 200, 100, 0xFF000000);
		OSDMenuPutS(rgn, 20, 50, 200, "abc", 0xFF00FF00, size, 0, 0);
		EXPECT_EQ(inkBox(sim::region(rgn), 0xFF00FF00, 0, 0, 200, 100), Box{}) << int(size);
	}
	TAP_Osd_Delete(rgn);
	OSDMenuFreeStdFonts();
}

} // namespace

namespace
{

std::string logOf(const menutest::TempDisk &disk)
{
	return menutest::readFile(disk.settings() / "Wyvex.log");
}

size_t countOf(const std::string &text, const std::string &part)
{
	size_t n = 0;
	// The search resumes one character after each hit, so overlapping matches count too.
	for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
		n++;
	return n;
}

} // namespace

// A text call that cannot draw or measure says why in the log, once per kind
// and call, however often it is made.
TEST_F(Render, ATextCallWithoutItsFontSaysSoOnceInTheLog)
{
	int rgn = TAP_Osd_Create(0, 0, 200, 100, 0, 0);
	// No font is loaded yet, so both calls fail for that reason in each round, and each may log it
	// only once.
	for (int round = 0; round < 3; round++) {
		OSDMenuPutS(rgn, 20, 50, 200, "abc", 0xFF00FF00, 14, 0, 0);
		EXPECT_EQ(OSDMenuGetW("abc", 12), 0u);
	}
	OSDMenuLoadStdFonts();
	for (int round = 0; round < 3; round++) {
		// Size 18 selects no font even with all of them loaded, which is a different message. The
		// call with size 14 now succeeds and must add nothing.
		OSDMenuPutS(rgn, 20, 50, 200, "abc", 0xFF00FF00, 18, 0, 0);
		EXPECT_EQ(OSDMenuGetW("abc", 18), 0u);
		OSDMenuPutS(rgn, 20, 50, 200, "abc", 0xFF00FF00, 14, 0, 0);
	}
	std::string log = logOf(disk);
	struct Case {
		const char *line;
	} cases[] = {
	        {"OSDMenuPutS: the size 14 font is not loaded; call OSDMenuLoadStdFonts first\r\n"},
	        {"OSDMenuGetW: the size 12 font is not loaded; call OSDMenuLoadStdFonts first\r\n"},
	        {"OSDMenuPutS: size 18 selects no font; use 10, 12, 14, 16 or 20\r\n"},
	        {"OSDMenuGetW: size 18 selects no font; use 10, 12, 14, 16 or 20\r\n"},
	};
	for (const Case &c : cases)
		EXPECT_EQ(countOf(log, c.line), 1u) << c.line << "\n" << log;
	// One line for each of the two calls and two reasons; the total rules out any further line.
	EXPECT_EQ(countOf(log, "\n"), 4u) << log;
	EXPECT_FALSE(inkBox(sim::region(rgn), 0xFF00FF00, 0, 0, 200, 100) == Box{});
	TAP_Osd_Delete(rgn);
	OSDMenuFreeStdFonts();
}

// What a paint callback draws over the menu is there after every repaint the
// menu makes, the cursor keys' included, drawn before the screen is shown and
// never over an earlier copy of itself.
TEST_F(RenderReal, ThePaintCallbackDrawsOverEveryRepaintBeforeTheSync)
{
	// Static, because the callback is a lambda without captures and can only reach variables of
	// this kind. They keep their values between runs, so calls is set to 0 by hand.
	static int calls, syncsAtCall;
	static word regionSeen;
	calls = 0;
	OSDMenuSetPaintCallback([](word region) {
		calls++;
		regionSeen = region;
		// The count at the time of the call. If it is one higher after the update, the sync came
		// after the callback had drawn.
		syncsAtCall = sim::syncCount();
		TAP_Osd_FillBox(region, 500, 20, 40, 10, 0xFFFF0000);
		OSDMenuPutS(region, 400, 60, 700, "Mine", 0xFF00FF00, 14, 0, 0);
	});
	build(All(14), true);
	OSDMenuUpdate(0);
	EXPECT_EQ(calls, 1);
	EXPECT_EQ(regionSeen, OSDRgn);
	EXPECT_EQ(sim::syncCount(), syncsAtCall + 1);
	std::vector<uint32_t> first = menuRegion()->px;
	EXPECT_EQ(menuRegion()->at(510, 25), 0xFFFF0000u);
	EXPECT_FALSE(inkBox(menuRegion(), 0xFF00FF00, 390, 40, 700, 90) == Box{});

	word event = EVT_KEY;
	dword key = RKEY_Down, param2 = 0;
	// The key makes the menu repaint by itself, without a call to OSDMenuUpdate here.
	OSDMenuEvent(&event, &key, &param2);
	EXPECT_EQ(calls, 2);
	EXPECT_EQ(menuRegion()->at(510, 25), 0xFFFF0000u);
	key = RKEY_Up;
	// Down and then Up brings the cursor back to item 0, so the picture must equal the first one
	// pixel for pixel.
	OSDMenuEvent(&event, &key, &param2);
	EXPECT_EQ(menuRegion()->px, first) << "the plug-in's text must not build up";
	EXPECT_EQ(sim::screen(), first);

	// calls reached 3 with the Up key and must stay there. The repaint also wipes what the
	// callback had drawn.
	OSDMenuSetPaintCallback(nullptr);
	OSDMenuUpdate(0);
	EXPECT_EQ(calls, 3);
	EXPECT_EQ(menuRegion()->at(510, 25), kBackground);
}
