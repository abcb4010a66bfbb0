// The message box: where its title, lines and buttons go, the highlight, and
// the menu pixels saved under it and put back when it closes.
#include <cstring>

#include "fixture.h"

namespace
{

using menutest::Box;
using menutest::inkBox;
using menutest::kBlockH;
using menutest::kBlockW;

using MessageBoxTest = MenuTest;

constexpr uint32_t kTitle = 0xFFE89211, kLine = 0xFFC0C0C0, kButtonFill = 0xFF242424,
                   kLabel = 0xFFE6E6FA, kSelectedLabel = 0xFF282828;

// The order matters: initializing drops the buttons and picks the first one, and a selection at or
// past the button count is ignored, so the buttons are added before one is selected. Selecting
// before showing also saves a redraw.
void openBox(const char *text, std::initializer_list<const char *> buttons, dword selected = 0)
{
	OSDMenuMessageBoxInitialize("Chronavel", text);
	for (const char *b : buttons)
		OSDMenuMessageBoxButtonAdd(b);
	OSDMenuMessageBoxButtonSelect(selected);
	OSDMenuMessageBoxShow();
}

// What lies under the box's texts: the background, a button's fill or the
// highlight of the selected button.
menutest::Under underBox()
{
	// Static, so the pictures are built on the first call only, and the lambda can use them
	// without capturing them.
	static const std::vector<uint32_t> background = menutest::picture(&_InfoBox_Gd),
	                                   highlight = menutest::picture(
	                                           &_MessageBoxSelectedButtonBackground_Gd);
	// MessageBox is read at each pixel, not when the function is made, so the answer follows the
	// buttons and the selection at the time of the search. Two buttons give s = 126 and left edges
	// 76 and 202.
	return [](int x, int y) {
		int n = int(MessageBox.buttonCount), s = n ? 380 / (n + 1) : 0;
		uint32_t px = background[y * 380 + x];
		for (int k = 0; k < n; k++) {
			int left = s * (k + 1) - 50;
			if (k != MessageBox.currentButton && x >= left && x < left + 100 &&
			    y >= 120 && y < 145)
				px = 0xFF242424;
		}
		// A second pass, so that the highlight lies over its neighbours: with three buttons the
		// spacing is 95 but a button is 100 wide, so adjacent ones share 5 columns.
		for (int k = 0; k < n; k++) {
			int left = s * (k + 1) - 50;
			if (k == MessageBox.currentButton && x >= left && x < left + 100 &&
			    y >= 120 && y < 145)
				px = highlight[(y - 120) * 100 + x - left];
		}
		return px;
	};
}

// The place of a text of that many block characters between left and right; an odd remainder puts
// the spare pixel on the right. Not for 0 characters: that would keep y and kBlockH, while a
// search without ink is expected to give Box{}.
Box centred(int y, int chars, int left = 0, int right = 380)
{
	int w = kBlockW * chars;
	return {left + (right - left - w) / 2, y, w, kBlockH};
}

// Lines are 20 rows apart around y = 67: two start at 57 and 77, three at 47, 67 and 87. CR and LF
// each end a line, so CR LF leaves an empty one between, but a break at the very end adds none.
TEST_F(MessageBoxTest, TitleAndLinesAreCentredAroundTheMiddle)
{
	struct Case {
		const char *text;
		std::vector<std::pair<int, int>> lines; // y given to the text, characters
	} cases[] = {
	        {"A\nB", {{57, 1}, {77, 1}}},
	        {"A\r\nB", {{47, 1}, {67, 0}, {87, 1}}},
	        {"A\n", {{67, 1}}},
	        {"Exit Chronavel?", {{67, 15}}},
	        {"One\rTwo\nThree", {{47, 3}, {67, 3}, {87, 5}}},
	        {"", {}},
	};
	for (const Case &c : cases) {
		openBox(c.text, {"Yes", "No"});
		const sim::Region *r = boxRegion();
		ASSERT_NE(r, nullptr);
		// The whole box is searched, so title ink anywhere else would widen the result and fail.
		EXPECT_EQ(inkBox(r, kTitle, 0, 0, 380, 190, underBox()), centred(7, 9)) << c.text;
		Box all = inkBox(r, kLine, 0, 0, 380, 190, underBox());
		if (c.lines.empty())
			EXPECT_EQ(all, Box{}) << c.text;
		// The ink starts 3 rows above the y given to the text. A line of 0 characters must leave
		// its strip empty.
		for (auto [y, chars] : c.lines)
			EXPECT_EQ(inkBox(r, kLine, 0, y - 3, 380, y - 3 + kBlockH, underBox()),
			          chars ? centred(y - 3, chars) : Box{})
			        << c.text << " line at " << y;
		// Ink below the last expected line would move this bottom edge, so a surplus line is
		// noticed too.
		if (!c.lines.empty())
			EXPECT_EQ(all.y + all.h, c.lines.back().first - 3 + kBlockH) << c.text;
		OSDMenuMessageBoxDestroy();
	}
}

TEST_F(MessageBoxTest, ButtonsSitAtEqualSpacingWithOneHighlighted)
{
	const std::vector<uint32_t> highlight =
	        menutest::picture(&_MessageBoxSelectedButtonBackground_Gd);
	const std::vector<uint32_t> bg = menutest::picture(&_InfoBox_Gd);
	// Without the buttons, unlike underBox, so that a button's fill itself counts as ink.
	menutest::Under background = [&](int x, int y) { return bg[y * 380 + x]; };
	struct Case {
		std::vector<const char *> labels;
		// The spacing is truncated before it is multiplied: five buttons give 380 / 6 = 63, so the
		// last centre is 5 * 63 = 315, not 316.
		std::vector<int> centres;
		dword selected;
	} cases[] = {
	        {{"Yes", "No"}, {126, 252}, 0},
	        {{"Yes", "No"}, {126, 252}, 1},
	        {{"Yes"}, {190}, 0},
	        {{"A", "Bb", "Ccc"}, {95, 190, 285}, 2},
	        {{"A", "B", "C", "D", "E"}, {63, 126, 189, 252, 315}, 3},
	};
	for (const Case &c : cases) {
		// The steps of openBox by hand, as it takes an initializer list and the labels here are in
		// a vector.
		OSDMenuMessageBoxInitialize("Chronavel", "Question?");
		for (const char *l : c.labels)
			OSDMenuMessageBoxButtonAdd(l);
		OSDMenuMessageBoxButtonSelect(c.selected);
		OSDMenuMessageBoxShow();
		const sim::Region *r = boxRegion();
		ASSERT_NE(r, nullptr);
		for (size_t k = 0; k < c.labels.size(); k++) {
			int left = c.centres[k] - 50, chars = int(strlen(c.labels[k]));
			bool selected = k == c.selected;
			// From three buttons on, neighbours overlap: only labels are checked.
			bool alone = c.labels.size() < 3;
			Box label = inkBox(r, selected ? kSelectedLabel : kLabel, left, 121,
			                   left + 100, 121 + kBlockH, underBox());
			EXPECT_EQ(label, centred(121, chars, left, left + 100))
			        << c.labels.size() << " buttons, button " << k;
			// Pixels in the label's colour are passed over; the rest of the 100 x 25 area must be
			// the highlight picture unchanged.
			if (selected) {
				int wrong = 0;
				for (int y = 0; y < 25; y++)
					for (int x = 0; x < 100; x++) {
						uint32_t px = r->at(left + x, 120 + y);
						if (px != kSelectedLabel)
							wrong += px != highlight[y * 100 + x];
					}
				EXPECT_EQ(wrong, 0) << "highlight of button " << k;
			} else if (alone) {
				// The search reaches 10 pixels past each side, so a fill that is too wide shows.
				// With two buttons the gap is 202 - 176 = 26, so it does not touch the neighbour.
				EXPECT_EQ(inkBox(r, kButtonFill, left - 10, 110, left + 110, 155,
				                 background),
				          (Box{left, 120, 100, 25}))
				        << c.labels.size() << " buttons, button " << k;
			}
		}
		OSDMenuMessageBoxDestroy();
	}
}

TEST_F(MessageBoxTest, TheBoxIsCentredOnTheScreenOverItsBackground)
{
	const std::vector<uint32_t> background = menutest::picture(&_InfoBox_Gd);
	openBox("Q", {"Yes", "No"});
	const sim::Region *r = boxRegion();
	ASSERT_NE(r, nullptr);
	EXPECT_EQ(r->x, (720 - 380) / 2);
	EXPECT_EQ(r->y, (576 - 190) / 2);
	EXPECT_EQ(r->w, 380);
	EXPECT_EQ(r->h, 190);
	// Points clear of the title, the line and the buttons, where the picture must show through
	// unchanged.
	for (auto [x, y] : {std::pair{0, 0}, {379, 189}, {5, 100}, {370, 30}, {190, 160}})
		EXPECT_EQ(r->at(x, y), background[y * 380 + x]) << x << "," << y;
	EXPECT_FALSE(sim::normalMode());
	EXPECT_EQ(OSDMenuMessageBoxIsVisible(), 1);
	OSDMenuMessageBoxDestroy();
	EXPECT_EQ(OSDMenuMessageBoxIsVisible(), 0);
	EXPECT_TRUE(sim::normalMode()) << "no menu: the receiver gets the screen back";
	EXPECT_TRUE(sim::regions().empty());
	EXPECT_EQ(sim::mem().liveBlocks, 0) << "fonts freed, nothing saved";
}

// Closing the menu shows the screen without it at once; while a box is still
// shown the receiver does not get the screen back until the box closes too.
TEST_F(MessageBoxTest, ClosingTheMenuShowsItGoneAndLeavesABoxItsScreen)
{
	const std::vector<uint32_t> black(720 * 576, 0xFF000000);
	for (bool withBox : {false, true}) {
		SCOPED_TRACE(withBox);
		OSDMenuInitialize(1, 1, 1, "T", "S");
		OSDMenuItemAdd("a", "b", 1, 1, 0);
		OSDMenuUpdate(0);
		if (withBox)
			openBox("Q", {"Yes", "No"});
		std::vector<uint32_t> box;
		// Taken before the menu closes, so that the comparison below also shows that closing it
		// leaves the box's pixels alone.
		if (withBox)
			box = boxRegion()->px;
		int syncs = sim::syncCount();
		OSDMenuDestroy();
		EXPECT_EQ(sim::syncCount(), syncs + 1);
		EXPECT_EQ(sim::normalMode(), !withBox);
		if (!withBox) {
			EXPECT_EQ(sim::screen(), black);
			continue;
		}
		// Only the box is left on the screen.
		const sim::Region *r = boxRegion();
		ASSERT_NE(r, nullptr);
		// Mismatches are counted and checked once, so that a failure gives one message instead of
		// one for each pixel.
		int wrong = 0;
		for (int y = 0; y < 576; y++)
			for (int x = 0; x < 720; x++) {
				bool in = x >= r->x && x < r->x + r->w && y >= r->y &&
				          y < r->y + r->h;
				uint32_t under = 0xFF000000;
				uint32_t want =
				        in ? box[size_t(y - r->y) * r->w + (x - r->x)] : under;
				if (in && want >> 24 != 0xFF)
					continue; // the corners, blended over black
				wrong += sim::screen()[size_t(y) * 720 + x] != want;
			}
		EXPECT_EQ(wrong, 0);
		OSDMenuMessageBoxDestroy();
		EXPECT_TRUE(sim::normalMode());
	}
}

TEST_F(MessageBoxTest, MenuPixelsUnderTheBoxAreSavedOnceAndPutBack)
{
	build(std::string(14, 'S'), true, true);
	OSDMenuUpdate(0);
	const std::vector<uint32_t> menuPixels = menuRegion()->px;

	openBox("Q", {"Yes", "No"});
	// Counted with the box open, so it includes the saved block: showing again must not change it,
	// closing must lower it by one.
	long blocks = sim::mem().liveBlocks;
	ASSERT_NE(InfoBoxSaveArea, nullptr);
	EXPECT_EQ(InfoBoxSaveAreaX, 170);
	EXPECT_EQ(InfoBoxSaveAreaY, 193);
	dword *saved = InfoBoxSaveArea;
	size_t regions = sim::regions().size();
	int syncs = sim::syncCount();
	OSDMenuMessageBoxShow();
	EXPECT_EQ(InfoBoxSaveArea, saved) << "saved once";
	EXPECT_EQ(sim::regions().size(), regions) << "region made once";
	EXPECT_EQ(sim::syncCount(), syncs + 1) << "drawn again";
	EXPECT_EQ(sim::mem().liveBlocks, blocks);

	// Whatever lands in the menu under the box is replaced by what was saved.
	TAP_Osd_FillBox(OSDRgn, 170, 193, 380, 190, 0xFFFF0000);
	OSDMenuMessageBoxDestroy();
	EXPECT_EQ(menuRegion()->px, menuPixels);
	// The box is gone and the menu region covers the whole screen, so both hold the same pixels.
	EXPECT_EQ(sim::screen(), menuPixels);
	EXPECT_EQ(InfoBoxSaveArea, nullptr);
	EXPECT_EQ(sim::mem().liveBlocks, blocks - 1) << "the saved block is freed";
	EXPECT_FALSE(sim::normalMode()) << "the menu keeps the screen";
	EXPECT_NE(OSDMenuFont_14.fileHandle, nullptr) << "the menu keeps its fonts";
	OSDMenuDestroy();
}

TEST_F(MessageBoxTest, SelectionAndButtonsStayWithinTheBox)
{
	OSDMenuMessageBoxInitialize("Chronavel", "Q");
	OSDMenuMessageBoxShow();
	EXPECT_EQ(MessageBoxOSDRgn, 0) << "no buttons, no box";
	// The box holds five buttons: the sixth is dropped, and so is the null label after it.
	for (const char *b : {"1", "2", "3", "4", "5", "6"})
		OSDMenuMessageBoxButtonAdd(b);
	OSDMenuMessageBoxButtonAdd(nullptr);
	EXPECT_EQ(MessageBox.buttonCount, 5u);
	EXPECT_STREQ(MessageBox.buttonText[4], "5");
	EXPECT_STREQ(MessageBox.title, "Chronavel");

	OSDMenuMessageBoxButtonSelect(4);
	EXPECT_EQ(MessageBox.currentButton, 4);
	OSDMenuMessageBoxButtonSelect(5);
	// As a signed number this is -1, which a signed comparison with the button count alone would
	// let through.
	OSDMenuMessageBoxButtonSelect(0xFFFFFFFF);
	EXPECT_EQ(MessageBox.currentButton, 4);

	OSDMenuMessageBoxShow();
	int syncs = sim::syncCount();
	OSDMenuMessageBoxButtonSelect(1);
	EXPECT_EQ(MessageBox.currentButton, 1);
	EXPECT_EQ(sim::syncCount(), syncs + 1) << "a shown box is redrawn";
	// A refused index does not redraw the box either, so the sync count stays.
	OSDMenuMessageBoxButtonSelect(7);
	EXPECT_EQ(sim::syncCount(), syncs + 1);

	// A new box closes the old one and starts with the first button.
	OSDMenuMessageBoxInitialize("T", nullptr);
	EXPECT_EQ(MessageBoxOSDRgn, 0);
	EXPECT_EQ(MessageBox.currentButton, 0);
	EXPECT_EQ(MessageBox.buttonCount, 0u);
	EXPECT_STREQ(MessageBox.text, "Q") << "a null text keeps the old one";
	// Both texts are cut to 255 characters. The strings passed end with this statement, so the
	// lengths below are those of the box's own copies.
	OSDMenuMessageBoxInitialize(std::string(300, 't').c_str(), std::string(300, 'q').c_str());
	EXPECT_EQ(strlen(MessageBox.title), 255u);
	EXPECT_EQ(strlen(MessageBox.text), 255u);
	OSDMenuMessageBoxDestroy();
	EXPECT_TRUE(sim::regions().empty());
}

TEST_F(MessageBoxTest, AClosedBoxWithAnAnswerOutsideTheButtonsDrawsNoHighlight)
{
	const std::vector<uint32_t> highlight =
	        menutest::picture(&_MessageBoxSelectedButtonBackground_Gd);
	openBox("Q", {"Yes", "No"});
	OSDMenuMessageBoxDestroy();
	// Closing keeps the buttons, so the box can be shown again as it is; -1 matches none of them.
	MessageBox.currentButton = -1; // as after Exit
	OSDMenuMessageBoxShow();
	const sim::Region *r = boxRegion();
	ASSERT_NE(r, nullptr);
	const std::vector<uint32_t> bg = menutest::picture(&_InfoBox_Gd);
	menutest::Under background = [&](int x, int y) { return bg[y * 380 + x]; };
	// Both buttons now have the plain fill: from the first one's left edge at 76 to the second
	// one's end at 302, 226 columns.
	EXPECT_EQ(inkBox(r, kButtonFill, 0, 110, 380, 150, background), (Box{76, 120, 226, 25}));
	EXPECT_EQ(inkBox(r, kSelectedLabel, 0, 0, 380, 190, background), Box{});
	OSDMenuMessageBoxDestroy();
}

} // namespace
