// What the menu looks like on the screen while a user pages through it, and
// the question box over it: rows, scroll knob, value arrows, box buttons and
// the menu coming back when the box closes.
#include <functional>
#include <random>
#include <string_view>

#include "menu_session.h"

namespace
{

using namespace menutest;

// Colours carry their alpha in the top byte: 0xFF is opaque, and the corner test below reads 0
// there as transparent.
constexpr uint32_t kWhite = 0xFFFFFFFF, kGrey = 0xFF80808C, kListFill = 0xFF1E1E1E;

class Screen : public Session
{
      protected:
	static const sim::Region *menuRegion()
	{
		return sim::region(osdRgn());
	}
	// Rows are 37 pixels apart and the bar is 34 high, which leaves a gap of 3. Row 0 starts at
	// 95, row 9 at 428.
	static int rowTop(int row)
	{
		return 95 + 37 * row;
	}
	// Text ink of one row: on the cursor row the bar is under the text.
	static Box rowInk(int row, uint32_t color, int x0, int x1)
	{
		// The bar picture is 100 pixels wide and repeats from x = 60, so x = 165 reads column 5.
		// The row index stays within the picture because inkBox is given just the 34 lines of this
		// row.
		const Under bar = [row](int x, int y) {
			static const std::vector<uint32_t> px =
			        picture(image("_SelectionBar_Blue_100x34_Gd"));
			return px[size_t(y - rowTop(row)) * 100 + (x - 60) % 100];
		};
		// The cursor counts items, not rows: with item 4 at the top, cursor 13 is on row 9.
		bool onCursor = menu().firstVisibleItem + row == cursor();
		return inkBox(menuRegion(), color, x0, rowTop(row), x1, rowTop(row) + 34,
		              onCursor ? bar : Under());
	}
	// The pixels of the bar with an arrow drawn over it at bar column x.
	static std::vector<uint32_t> arrowOnBar(const char *arrow, int x)
	{
		// The reference is composed in a hidden region, so it never disturbs the screen under
		// test, and its pixels are copied out before the region is deleted.
		int rgn = TAP_Osd_Create(0, 0, 100, 34, 0, OSD_FLAG_HIDDEN);
		TAP_Osd_PutGd(rgn, 0, 0, image("_SelectionBar_Blue_100x34_Gd"), 0);
		TAP_Osd_PutGd(rgn, x, 10, image(arrow), 1);
		std::vector<uint32_t> px = block(sim::region(rgn), x, 10, 10, 15);
		TAP_Osd_Delete(rgn);
		return px;
	}
};

// Block fonts: a row's name is a solid box 3 pixels wide per character.
class BlockScreen : public Screen
{
      protected:
	void SetUp() override
	{
		Screen::SetUp();
		// The fonts must be swapped before a test opens the menu, since they are read when the
		// menu is built.
		ASSERT_TRUE(installBlockFonts(disk));
	}
	// Row i shows item f + i: its number and its name, white when the
	// cursor may rest on it, grey when not.
	static void expectRows(int first)
	{
		// Ten rows are visible, so first may be at most 4 with the 14 items: row 9 then shows item
		// 13.
		for (int row = 0; row < 10; row++) {
			const MenuItem &item = menu().items[first + row];
			uint32_t color = item.selectable ? kWhite : kGrey;
			int y = 101 + 37 * row;
			// The number is two characters, 6 pixels wide. The two searches meet at x = 101, so
			// number and name are measured apart.
			EXPECT_EQ(rowInk(row, color, 60, 101), (Box{71, y, 6, 4})) << "row " << row;
			EXPECT_EQ(rowInk(row, color, 101, 350),
			          (Box{101, y, int(3 * strlen(item.name)), 4}))
			        << "row " << row << " should show " << item.name;
		}
	}
};

TEST_F(BlockScreen, PagingMovesTheCursorTheRowsAndTheKnob)
{
	open();
	const std::vector<uint32_t> knob = picture(image("_ScrollBarKnob_Gd"));
	struct Step {
		dword key;
		int cursor, first, knobY;
	} steps[] = {
	        {0, 0, 0, 108},
	        {0x10046, 9, 0, 108 + 9 * 321 / 13},
	        {0x10046, 13, 4, 429},
	        {0x10046, 0, 0, 108},
	        {0x10045, 13, 4, 429},
	        {0x10045, 4, 4, 108 + 4 * 321 / 13},
	        {0x10045, 0, 0, 108},
	        {kUp, 13, 4, 429},
	        {kDown, 0, 0, 108},
	        {0x10048, 9, 0, 108 + 9 * 321 / 13},
	        {kUp, 7, 0, 108 + 7 * 321 / 13},
	        {0x10047, 0, 0, 108},
	};
	for (const Step &s : steps) {
		// Key 0 marks the first step, which checks the menu as it opened without sending anything.
		if (s.key)
			EXPECT_EQ(sim::sendKey(s.key), 0u);
		ASSERT_EQ(cursor(), s.cursor) << std::hex << s.key;
		EXPECT_EQ(menu().firstVisibleItem, s.first);
		expectRows(s.first);
		EXPECT_EQ(block(menuRegion(), 663, s.knobY, 14, 20), knob)
		        << "knob for " << s.cursor;
		// The region and the screen are separate: a change drawn into the region but never brought
		// to the screen fails here.
		EXPECT_EQ(sim::screen(), menuRegion()->px) << "shown";
	}
}

TEST_F(Screen, ValueArrowsFrameOnlyTheCurrentValue)
{
	open();
	// Columns 10 and 80 follow from the repeating bar: (370 - 60) % 100 = 10 and (640 - 60) % 100
	// = 80.
	const std::vector<uint32_t> left = arrowOnBar("_pfeil_l_Gd", 10),
	                            right = arrowOnBar("_pfeil_r_Gd", 80);
	for (int line : {0, 3, 7, 9, 13, 0}) {
		ASSERT_TRUE(moveTo(line));
		int cursorRow = cursor() - menu().firstVisibleItem;
		const sim::Region *r = menuRegion();
		for (int row = 0; row < 10; row++) {
			int top = rowTop(row);
			if (row == cursorRow) {
				EXPECT_EQ(block(r, 370, top + 10, 10, 15), left) << "line " << line;
				EXPECT_EQ(block(r, 640, top + 10, 10, 15), right)
				        << "line " << line;
			} else {
				// Off the cursor row the list fill must reach all four edges of the arrow's 10 by
				// 15 area.
				EXPECT_EQ(inkBox(r, kListFill, 370, top + 10, 380, top + 25),
				          (Box{370, top + 10, 10, 15}))
				        << "line " << line << ", row " << row;
				EXPECT_EQ(inkBox(r, kListFill, 640, top + 10, 650, top + 25),
				          (Box{640, top + 10, 10, 15}))
				        << "line " << line << ", row " << row;
			}
		}
	}
}

TEST_F(BlockScreen, TheQuestionBoxCentresItsTextAndButtons)
{
	open();
	sim::sendKey(kExit);
	const sim::Region *box = sim::region(boxRgn());
	ASSERT_NE(box, nullptr);
	// Centred on the 720 by 576 screen: (720 - 380) / 2 = 170 and (576 - 190) / 2 = 193.
	EXPECT_EQ((Box{box->x, box->y, box->w, box->h}), (Box{170, 193, 380, 190}));
	const std::vector<uint32_t> highlight =
	        picture(image("_MessageBoxSelectedButtonBackground_Gd"));
	const std::vector<uint32_t> background = picture(image("_InfoBox_Gd"));
	const MessageBoxRecord *mb = sym<MessageBoxRecord>("MessageBox");
	// What lies under the texts: the background, the buttons' fill or the
	// highlight of the selected one.
	const Under under = [&](int x, int y) {
		// The buttons are 100 wide around 126 and 252, so they start at 76 and 202. currentButton
		// is read at each call, so the same function stays right after the selection moves.
		for (int k = 0; k < 2; k++) {
			int left = 126 * (k + 1) - 50;
			if (x >= left && x < left + 100 && y >= 120 && y < 145)
				return k == mb->currentButton
				               ? highlight[(y - 120) * 100 + x - left]
				               : 0xFF242424u;
		}
		return background[y * 380 + x];
	};
	// Three pixels per character give the expected width; an odd remainder puts the text half a
	// pixel to the left.
	int chars = int(strlen(mb->text));
	EXPECT_EQ(inkBox(box, 0xFFE89211, 0, 0, 380, 190, under), (Box{(380 - 27) / 2, 7, 27, 4}));
	EXPECT_EQ(inkBox(box, 0xFFC0C0C0, 0, 0, 380, 190, under),
	          (Box{(380 - 3 * chars) / 2, 64, 3 * chars, 4}));

	// Yes at centre 126, No at 252; the highlight follows Left and Right.
	for (int selected : {0, 1, 0}) {
		// A key is sent only when the selection has to change, so a box that opens on the first
		// button is checked as it came up.
		if (selected != mb->currentButton)
			sim::sendKey(selected ? kRight : kLeft);
		box = sim::region(boxRgn());
		for (int k = 0; k < 2; k++) {
			// A label of three characters is 9 wide and starts at 76 + 91 / 2 = 121 on the left
			// button.
			int left = 126 * (k + 1) - 50, w = int(3 * strlen(mb->buttonText[k]));
			uint32_t label = k == selected ? 0xFF282828 : 0xFFE6E6FA;
			EXPECT_EQ(inkBox(box, label, left, 110, left + 100, 150, under),
			          (Box{left + (100 - w) / 2, 121, w, 4}))
			        << "button " << k << ", selected " << selected;
			if (k == selected) {
				// Wrong pixels are counted and reported once, rather than as up to 2500 separate
				// failures.
				int wrong = 0;
				for (int y = 0; y < 25; y++)
					for (int x = 0; x < 100; x++) {
						uint32_t px = box->at(left + x, 120 + y);
						wrong +=
						        px != label && px != highlight[y * 100 + x];
					}
				EXPECT_EQ(wrong, 0) << "highlight on button " << k;
			} else {
				// Here the button's fill is itself the ink, so only the box background counts as
				// lying beneath. The search reaches 20 pixels past each side to catch a fill that
				// is too wide, yet stops short of the other button: 56 to 196 for the left one,
				// whose neighbour starts at 202.
				const Under bg = [&](int x, int y) {
					return background[y * 380 + x];
				};
				EXPECT_EQ(inkBox(box, 0xFF242424, left - 20, 110, left + 120, 150,
				                 bg),
				          (Box{left, 120, 100, 25}))
				        << "button " << k;
			}
		}
	}
}

// Outside its rounded corners the box shows what lies beneath it, the list
// or the cursor bar, wherever the cursor is.
TEST_F(Screen, TheBoxCornersShowWhatLiesBeneath)
{
	open();
	const int x0 = 170, y0 = 193, w = 380, h = 190;
	int barUnderACorner = 0;
	for (int line : {0, 3, 4, 5, 6, 7, 9}) {
		SCOPED_TRACE(line);
		ASSERT_TRUE(moveTo(line));
		const std::vector<uint32_t> before = sim::screen();
		sim::sendKey(kRecord);
		const sim::Region *box = sim::region(boxRgn());
		ASSERT_NE(box, nullptr);
		int seen = 0;
		for (int cy : {0, h - 1})
			for (int cx : {0, w - 1}) {
				EXPECT_EQ(box->at(cx, cy) >> 24, 0u) << cx << "," << cy;
				for (int dy = 0; dy < 3; dy++)
					for (int dx = 0; dx < 3; dx++) {
						// Offsets run inwards from each corner: at cx = 379, dx = 2 gives x = 377.
						int x = cx ? cx - dx : dx, y = cy ? cy - dy : dy;
						// Pixels with any alpha belong to the box itself. The seen count below
						// makes sure that some were left to compare.
						if (box->at(x, y) >> 24)
							continue;
						// Box pixel (379, 189) is screen pixel (549, 382).
						size_t at = size_t(y0 + y) * 720 + size_t(x0 + x);
						EXPECT_EQ(sim::screen()[at], before[at])
						        << x << "," << y;
						seen++;
						barUnderACorner += before[at] != kListFill;
					}
			}
		EXPECT_GT(seen, 0);
		sim::sendKey(kExit);
		ASSERT_EQ(boxRgn(), 0);
	}
	EXPECT_GT(barUnderACorner, 0) << "the cursor bar lies under a corner on some line";
}

TEST_F(Screen, TheMenuComesBackWhenTheBoxCloses)
{
	open();
	ASSERT_TRUE(moveTo(5));
	const std::vector<uint32_t> before = sim::screen();
	ASSERT_EQ(before, menuRegion()->px);
	// Each way of closing must return to the menu rather than end the program, hence kRight before
	// kOk, which chooses No.
	struct Question {
		dword open;
		std::vector<dword> close;
	} questions[] = {{kExit, {kExit}}, {kRecord, {kRight, kOk}}, {kGreen, {kExit}}};
	for (const Question &q : questions) {
		sim::sendKey(q.open);
		ASSERT_NE(boxRgn(), 0);
		EXPECT_NE(sim::screen(), before) << "the box is on screen";
		int changed = 0;
		for (int y = 0; y < 576; y++)
			for (int x = 0; x < 720; x++) {
				// The bounds are the box's position plus its size, exclusive: 170 + 380 = 550 and
				// 193 + 190 = 383.
				bool inBox = x >= 170 && x < 550 && y >= 193 && y < 383;
				if (!inBox)
					changed +=
					        sim::screen()[y * 720 + x] != before[y * 720 + x];
			}
		EXPECT_EQ(changed, 0) << "only the box area changes";
		for (dword key : q.close)
			sim::sendKey(key);
		ASSERT_EQ(boxRgn(), 0);
		// Both are compared: the region shows whether the box damaged the menu's own pixels, the
		// screen whether its area was restored to view.
		EXPECT_EQ(menuRegion()->px, before);
		EXPECT_EQ(sim::screen(), before);
	}
	// After the last box has closed, no saved screen area may still be held.
	EXPECT_EQ(*sym<dword *>("InfoBoxSaveArea"), nullptr);
}

// The screen after each of a few hundred random keys (edits, cursor and page
// keys, questions answered No, reloads) is the screen of the same keys with
// every paint made whole by the plug-in's own OSDMenuInvalidate.
TEST_F(Screen, RandomKeysShowWhatWholePaintsShow)
{
	const dword keys[] = {kLeft, kRight, kRight, kUp, kDown, kDown, 0x10045, 0x10046, kRecall};
	std::vector<size_t> screens[2];
	for (int whole = 0; whole < 2; whole++) {
		open();
		auto invalidate = sym<void()>("OSDMenuInvalidate");
		ASSERT_NE(invalidate, nullptr);
		std::mt19937 rng(25);
		for (int i = 0; i < 300; i++) {
			if (whole)
				invalidate();
			if (rng() % 20 == 0) {
				// A question over the menu, answered No.
				sim::sendKey(rng() % 2 ? kExit : kRecord);
				sim::sendKey(kRight);
				sim::sendKey(kOk);
			} else {
				sim::sendKey(keys[rng() % (sizeof keys / sizeof *keys)]);
			}
			sim::idle();
			ASSERT_EQ(state(), 1);
			const std::vector<uint32_t> &px = sim::screen();
			screens[whole].push_back(std::hash<std::string_view>()(std::string_view(
			        reinterpret_cast<const char *>(px.data()), px.size() * 4)));
		}
		sim::unloadPlugin();
	}
	ASSERT_EQ(screens[0].size(), screens[1].size());
	for (size_t i = 0; i < screens[0].size(); i++)
		ASSERT_EQ(screens[0][i], screens[1][i]) << "after key " << i;
}

} // namespace
