// The menu record: item storage, buttons, icon numbers, text widths and the
// life of the seven font slots.
#include <cstring>

#include "fixture.h"

namespace
{

using Model = MenuTest;

// Looks at raw bytes rather than fields, so one leftover flag, pointer or text character anywhere
// in a record makes it false. With n = 0 it returns true.
bool allZero(const void *p, size_t n)
{
	const unsigned char *b = (const unsigned char *)p;
	for (size_t i = 0; i < n; i++)
		if (b[i])
			return false;
	return true;
}

// Sixty-one items cross two growth steps: items 0 to 29 fit the first array, item 30 raises the
// capacity to 60 and item 60 raises it to 90. Reading everything back only after the last add
// shows that both steps carried the earlier items over.
TEST_F(Model, ItemStorageGrowsByThirtyKeepingEveryItem)
{
	OSDMenuInitialize(1, 1, 1, "T", "S");
	EXPECT_EQ(menu().itemCapacity, 30);
	for (int k = 0; k < 61; k++) {
		std::string name = "item " + std::to_string(k),
		            value = "value " + std::to_string(k);
		// The flags and the id follow different patterns of k, so a field that is lost or swapped
		// while the array grows shows up. Item 9, for example, is selectable, has arrows and
		// carries id 1009, while item 10 has neither flag and id 1010.
		ASSERT_EQ(OSDMenuItemAdd(name.c_str(), value.c_str(), k % 2, k % 3 == 0, 1000 + k),
		          1);
		EXPECT_EQ(menu().itemCapacity, k < 30   ? 30
		                               : k < 60 ? 60
		                                        : 90)
		        << "after item " << k;
	}
	ASSERT_EQ(menu().itemCount, 61);
	for (int k = 0; k < 61; k++) {
		const MenuItem &item = menu().items[k];
		EXPECT_EQ(std::string(item.name), "item " + std::to_string(k));
		EXPECT_EQ(std::string(item.value), "value " + std::to_string(k));
		EXPECT_EQ(item.selectable, k % 2);
		EXPECT_EQ(item.valueArrows, k % 3 == 0 ? 1 : 0);
		EXPECT_EQ(item.id, 1000 + k);
	}
	// The slots past the last item stay empty: rows drawn for them are blank.
	EXPECT_TRUE(allZero(&menu().items[61], 29 * sizeof(MenuItem)));
	OSDMenuDestroy();
	// Zero live blocks means that no array outgrown on the way was left behind, and that the
	// fonts' memory went together with the menu.
	EXPECT_EQ(sim::mem().liveBlocks, 0);
}

// A null or empty name refuses the item, while a null value is stored as an empty text. Names and
// values of 200 characters are both cut to 127.
TEST_F(Model, ItemAddRefusesMissingNamesAndCutsLongTexts)
{
	const std::string longName(200, 'n'), longValue(200, 'v');
	struct Case {
		const char *name, *value;
		// Serves both as the expected return value and as the expected rise of itemCount.
		int added;
		std::string storedName, storedValue;
	} cases[] = {
	        {nullptr, "v", 0, "", ""},
	        {"", "v", 0, "", ""},
	        {"a", nullptr, 1, "a", ""},
	        {"b", "", 1, "b", ""},
	        {longName.c_str(), longValue.c_str(), 1, longName.substr(0, 127),
	         longValue.substr(0, 127)},
	};
	OSDMenuInitialize(1, 1, 1, "T", "S");
	for (const Case &c : cases) {
		// The count before the call is also the index a new item gets. Refused items do not use up
		// an index, so the first accepted case lands at 0 and the next two at 1 and 2.
		int before = menu().itemCount;
		ASSERT_EQ(OSDMenuItemAdd(c.name, c.value, 1, 0, 7), c.added);
		ASSERT_EQ(menu().itemCount, before + c.added);
		if (!c.added)
			continue;
		const MenuItem &item = menu().items[before];
		EXPECT_EQ(std::string(item.name), c.storedName);
		EXPECT_EQ(std::string(item.value), c.storedValue);
	}
}

TEST_F(Model, FailedFirstAllocationGivesAMenuThatAddsNothing)
{
	OSDMenuLoadStdFonts(); // so that the next allocation is the item array
	// Makes the next allocation fail. With the fonts already loaded, that one is the item array
	// requested by OSDMenuInitialize.
	sim::failAlloc(1);
	OSDMenuInitialize(1, 1, 1, "T", "S");
	EXPECT_EQ(menu().items, nullptr);
	EXPECT_EQ(menu().itemCapacity, 0);
	// Both adds have to be refused and leave the count at 0: items is null, so no index may ever
	// count as existing.
	EXPECT_EQ(OSDMenuItemAdd("a", "b", 1, 1, 1), 0);
	EXPECT_EQ(OSDMenuItemAdd("a", "b", 1, 1, 1), 0);
	EXPECT_EQ(menu().itemCount, 0);
	EXPECT_EQ(OSDMenuItemGetID(0), 0);
	EXPECT_EQ(OSDMenuItemModifyValue(0, "x"), 0);
	// It still draws (an empty list) and goes away cleanly.
	OSDMenuUpdate(0);
	EXPECT_NE(OSDRgn, 0);
	OSDMenuDestroy();
	EXPECT_TRUE(sim::regions().empty());
	EXPECT_EQ(sim::mem().liveBlocks, 0);
}

TEST_F(Model, ItemAccessorsTouchOnlyExistingItems)
{
	OSDMenuInitialize(1, 1, 1, "T", "S");
	for (int k = 0; k < 3; k++)
		OSDMenuItemAdd("item", "value", 1, 1, 10 + k);
	// The three items have indexes 0 to 2, so -1 and 3 are the nearest invalid values on either
	// side. The large ones catch a check that only guards the borders.
	for (int index : {-1, 3, 1000, -1000}) {
		EXPECT_EQ(OSDMenuItemGetID(index), 0) << index;
		EXPECT_EQ(OSDMenuItemModifyID(index, 5), 0) << index;
		EXPECT_EQ(OSDMenuItemModifyValue(index, "x"), 0) << index;
	}
	// A null value is refused here and the old text stays, unlike in OSDMenuItemAdd, where null
	// becomes an empty value. An empty string is accepted further down and does clear the text.
	EXPECT_EQ(OSDMenuItemModifyValue(0, nullptr), 0);
	EXPECT_STREQ(menu().items[0].value, "value");
	// Only item 2 may change, from 12 to 7; its neighbour keeps the 11 it was added with.
	EXPECT_EQ(OSDMenuItemModifyID(2, 7), 1);
	EXPECT_EQ(OSDMenuItemGetID(2), 7);
	EXPECT_EQ(OSDMenuItemGetID(1), 11);
	// The temporary string is gone once this statement ends, so the comparison on the next line
	// also proves that the item holds its own copy, cut to 127 characters.
	EXPECT_EQ(OSDMenuItemModifyValue(1, std::string(200, 'w').c_str()), 1);
	EXPECT_EQ(std::string(menu().items[1].value), std::string(127, 'w'));
	EXPECT_EQ(OSDMenuItemModifyValue(1, ""), 1);
	EXPECT_STREQ(menu().items[1].value, "");
	// After the menu is gone its storage is too; nothing reads it.
	OSDMenuDestroy();
	// Index 0 was valid until the menu was destroyed. The item count must no longer admit it,
	// since the array behind it has been released.
	EXPECT_EQ(OSDMenuItemGetID(0), 0);
	EXPECT_EQ(OSDMenuItemModifyID(0, 1), 0);
	EXPECT_EQ(OSDMenuItemAdd("late", "", 1, 0, 0), 0);
}

// The flag is set by the first item with arrows. Changing that item's value or adding items
// without arrows does not clear it; a new OSDMenuInitialize does.
TEST_F(Model, ValueArrowsBelongToTheMenuOnceAnItemHasThem)
{
	OSDMenuInitialize(1, 1, 1, "T", "S");
	OSDMenuItemAdd("plain", "", 1, 0, 0);
	EXPECT_EQ(menu().hasValueArrows, 0);
	OSDMenuItemAdd("arrows", "", 1, 1, 0);
	EXPECT_EQ(menu().hasValueArrows, 1);
	OSDMenuItemModifyValue(1, "changed");
	OSDMenuItemAdd("plain again", "", 1, 0, 0);
	EXPECT_EQ(menu().hasValueArrows, 1);
	OSDMenuDestroy();
	OSDMenuInitialize(1, 1, 1, "T", "S");
	EXPECT_EQ(menu().hasValueArrows, 0);
	OSDMenuDestroy();
}

TEST_F(Model, InitializeSetsUpTheRecord)
{
	const std::string longTitle(300, 't');
	// The single 0 among the three switches tells numberedItems apart from its neighbours, so
	// swapped arguments would be noticed. The null subtitle must end up as an empty string.
	OSDMenuInitialize(1, 0, 1, longTitle.c_str(), nullptr);
	EXPECT_EQ(std::string(menu().title), longTitle.substr(0, 255));
	EXPECT_STREQ(menu().subtitle, "");
	EXPECT_EQ(menu().hasValueColumn, 1);
	EXPECT_EQ(menu().numberedItems, 0);
	EXPECT_EQ(menu().wrapAround, 1);
	EXPECT_EQ(menu().valueColumnX, 350);
	// The record points at the shared global font slots instead of holding fonts of its own, which
	// is why the addresses are compared.
	EXPECT_EQ(menu().titleFont, &OSDMenuFont_20);
	EXPECT_EQ(menu().subtitleFont, &OSDMenuFont_16);
	EXPECT_EQ(menu().numberFont, &OSDMenuFont_14);
	EXPECT_EQ(menu().nameFont, &OSDMenuFont_14);
	EXPECT_EQ(menu().valueFont, &OSDMenuFont_14);
	EXPECT_EQ(menu().buttonFont, &OSDMenuFont_12);
	for (int line = 0; line < 4; line++)
		EXPECT_EQ(menu().buttonLineX[line], 55);
	// A region left from an earlier menu goes when the next one starts; the
	// item array is the caller's to release first (OSDMenuDestroy).
	OSDMenuUpdate(0);
	ASSERT_NE(OSDRgn, 0);
	// Both values are saved because the second OSDMenuInitialize overwrites them: the region
	// number to show that the region is gone, the item pointer so that the old array can still be
	// freed.
	word shown = OSDRgn;
	MenuItem *items = menu().items;
	OSDMenuInitialize(1, 1, 1, "T", "S");
	EXPECT_EQ(OSDRgn, 0);
	EXPECT_EQ(sim::region(shown), nullptr);
	// The second OSDMenuInitialize put a new array in place of this one without releasing it.
	// Without this call the block would still be counted at the end.
	TAP_MemFree(items);
	OSDMenuDestroy();
	EXPECT_EQ(sim::mem().liveBlocks, 0);
}

TEST_F(Model, ButtonsRunLeftToRightFromX55OnTheirLine)
{
	// The application's bar; block-font labels are 3 pixels per character.
	OSDMenuInitialize(1, 1, 1, "T", "S");
	OSDMenuButtonAdd(2, 17, "Exit");
	OSDMenuButtonAdd(2, 21, " /");
	OSDMenuButtonAdd(2, 38, "Save");
	OSDMenuButtonAdd(2, 37, "Reload");
	OSDMenuButtonAdd(1, 31, "OK");
	OSDMenuButtonAdd(3, 1, "zero");
	struct Expected {
		int x, y;
		const TapImage *icon;
		const char *text;
	} expected[] = {
	        {55, 511, &_Button_exit_Gd, "Exit"},
	        {55 + 40 + 8 + 8, 511, &_Button_green_Gd, " /"},
	        {111 + 18 + 4 + 8, 511, &_Button_record_Gd, "Save"},
	        {141 + 24 + 8 + 8, 511, &_Button_recall_Gd, "Reload"},
	        {55, 487, &_Button_ok_Gd, "OK"},
	        {55, 535, &_Button_0_Gd, "zero"},
	};
	ASSERT_EQ(menu().buttonCount, 6);
	for (int i = 0; i < 6; i++) {
		const MenuButton &b = menu().buttons[i];
		EXPECT_EQ(b.x, expected[i].x) << i;
		EXPECT_EQ(b.y, expected[i].y) << i;
		EXPECT_EQ(b.icon, expected[i].icon) << i;
		EXPECT_STREQ(b.text, expected[i].text) << i;
	}
	// Labels are measured in the 12 slot, 2 pixels per block character.
	EXPECT_EQ(menu().buttonLineX[2], 181 + 24 + 12 + 8);
	EXPECT_EQ(menu().buttonLineX[1], 55 + 40 + 4 + 8);
	EXPECT_EQ(menu().buttonLineX[3], 55 + 24 + 8 + 8);
	EXPECT_EQ(menu().buttonLineX[0], 55);
}

TEST_F(Model, ButtonAddIgnoresBadLinesIconsLabelsAndAFullBar)
{
	struct Case {
		int line, icon;
		const char *text;
	} ignored[] = {
	        {0, 17, "Exit"}, {4, 17, "Exit"}, {-1, 17, "Exit"}, {2, 0, "x"},
	        {2, 57, "x"},    {2, -3, "x"},    {2, 17, nullptr},
	};
	OSDMenuInitialize(1, 1, 1, "Title", "S");
	for (const Case &c : ignored) {
		OSDMenuButtonAdd(c.line, c.icon, c.text);
		EXPECT_EQ(menu().buttonCount, 0) << c.line << " " << c.icon;
	}
	for (int line = 0; line < 4; line++)
		EXPECT_EQ(menu().buttonLineX[line], 55);

	// The number is padded to two digits so that all labels have three characters and thus equal
	// width: 24 for the icon, 6 for the label and 8 for the gap make 38 per button.
	for (int i = 0; i < 25; i++)
		OSDMenuButtonAdd(1, 2, ((i < 10 ? "b0" : "b") + std::to_string(i)).c_str());
	EXPECT_EQ(menu().buttonCount, 20);
	EXPECT_STREQ(menu().buttons[19].text, "b19");
	EXPECT_EQ(menu().buttons[19].x, 55 + 19 * (24 + 6 + 8));
	// The position stands after exactly 20 buttons, 55 + 20 * 38 = 815, so the five dropped ones
	// did not advance it. The title is compared next to show that they did not write over it.
	EXPECT_EQ(menu().buttonLineX[1], 55 + 20 * (24 + 6 + 8));
	EXPECT_STREQ(menu().title, "Title");
}

// Numbers start at 1, so the digit keys are shifted by one: 1 gives the picture of 0 and 10 that
// of 9. Anything outside 1 to 56 gives null. The lookup needs no simulated receiver, hence the
// plain TEST.
TEST(Icons, NumbersSelectTheKeyPictures)
{
	struct Case {
		int number;
		const TapImage *image;
	} cases[] = {
	        {-1, nullptr},
	        {0, nullptr},
	        {1, &_Button_0_Gd},
	        {10, &_Button_9_Gd},
	        {11, &_Button_ar_Gd},
	        {15, &_Button_cut_Gd},
	        {17, &_Button_exit_Gd},
	        {20, &_Button_filelist_Gd},
	        {21, &_Button_green_Gd},
	        {25, &_Button_jumpstart_Gd},
	        {30, &_Button_mute_Gd},
	        {35, &_Button_progminus_Gd},
	        {37, &_Button_recall_Gd},
	        {38, &_Button_record_Gd},
	        {40, &_Button_right_Gd},
	        {45, &_Button_step_Gd},
	        {50, &_Button_up_Gd},
	        {55, &_Button_yellow_Gd},
	        {56, &_Button_nouse_Gd},
	        {57, nullptr},
	        {1000, nullptr},
	};
	for (const Case &c : cases)
		EXPECT_EQ(OSDMenuGetIconPointer(c.number), c.image) << c.number;
	// The table above samples only some numbers; this pass shows that all 56 give a picture and
	// that no two share one.
	std::vector<const TapImage *> seen;
	for (int n = 1; n <= 56; n++) {
		const TapImage *image = OSDMenuGetIconPointer(n);
		ASSERT_NE(image, nullptr) << n;
		EXPECT_EQ(std::count(seen.begin(), seen.end(), image), 0) << n;
		seen.push_back(image);
	}
}

// Each named icon constant gives the picture of its name.
TEST_F(Model, EachNamedIconGivesThePictureOfItsName)
{
	struct Case {
		int number;
		const TapImage *image;
	} cases[] = {{WYVEX_ICON_0, &_Button_0_Gd},
	             {WYVEX_ICON_1, &_Button_1_Gd},
	             {WYVEX_ICON_2, &_Button_2_Gd},
	             {WYVEX_ICON_3, &_Button_3_Gd},
	             {WYVEX_ICON_4, &_Button_4_Gd},
	             {WYVEX_ICON_5, &_Button_5_Gd},
	             {WYVEX_ICON_6, &_Button_6_Gd},
	             {WYVEX_ICON_7, &_Button_7_Gd},
	             {WYVEX_ICON_8, &_Button_8_Gd},
	             {WYVEX_ICON_9, &_Button_9_Gd},
	             {WYVEX_ICON_AR, &_Button_ar_Gd},
	             {WYVEX_ICON_AUDIO, &_Button_audio_Gd},
	             {WYVEX_ICON_AUX, &_Button_aux_Gd},
	             {WYVEX_ICON_BLUE, &_Button_blue_Gd},
	             {WYVEX_ICON_CUT, &_Button_cut_Gd},
	             {WYVEX_ICON_DOWN, &_Button_down_Gd},
	             {WYVEX_ICON_EXIT, &_Button_exit_Gd},
	             {WYVEX_ICON_FAV, &_Button_fav_Gd},
	             {WYVEX_ICON_FFWD, &_Button_ffwd_Gd},
	             {WYVEX_ICON_FILELIST, &_Button_filelist_Gd},
	             {WYVEX_ICON_GREEN, &_Button_green_Gd},
	             {WYVEX_ICON_GUIDE, &_Button_guide_Gd},
	             {WYVEX_ICON_INFO, &_Button_info_Gd},
	             {WYVEX_ICON_JUMPEND, &_Button_jumpend_Gd},
	             {WYVEX_ICON_JUMPSTART, &_Button_jumpstart_Gd},
	             {WYVEX_ICON_LEFT, &_Button_left_Gd},
	             {WYVEX_ICON_LIST, &_Button_list_Gd},
	             {WYVEX_ICON_M, &_Button_m_Gd},
	             {WYVEX_ICON_MENU, &_Button_menu_Gd},
	             {WYVEX_ICON_MUTE, &_Button_mute_Gd},
	             {WYVEX_ICON_OK, &_Button_ok_Gd},
	             {WYVEX_ICON_OPTION, &_Button_option_Gd},
	             {WYVEX_ICON_PAUSE, &_Button_pause_Gd},
	             {WYVEX_ICON_PLAY, &_Button_play_Gd},
	             {WYVEX_ICON_PROGMINUS, &_Button_progminus_Gd},
	             {WYVEX_ICON_PROGPLUS, &_Button_progplus_Gd},
	             {WYVEX_ICON_RECALL, &_Button_recall_Gd},
	             {WYVEX_ICON_RECORD, &_Button_record_Gd},
	             {WYVEX_ICON_RED, &_Button_red_Gd},
	             {WYVEX_ICON_RIGHT, &_Button_right_Gd},
	             {WYVEX_ICON_RWD, &_Button_rwd_Gd},
	             {WYVEX_ICON_SAT, &_Button_sat_Gd},
	             {WYVEX_ICON_SELECT, &_Button_select_Gd},
	             {WYVEX_ICON_SLEEP, &_Button_sleep_Gd},
	             {WYVEX_ICON_STEP, &_Button_step_Gd},
	             {WYVEX_ICON_STOP, &_Button_stop_Gd},
	             {WYVEX_ICON_SUBTITLE, &_Button_subtitle_Gd},
	             {WYVEX_ICON_TTX, &_Button_ttx_Gd},
	             {WYVEX_ICON_TV_RADIO, &_Button_tv_radio_Gd},
	             {WYVEX_ICON_UP, &_Button_up_Gd},
	             {WYVEX_ICON_VF, &_Button_vf_Gd},
	             {WYVEX_ICON_VOLMINUS, &_Button_volminus_Gd},
	             {WYVEX_ICON_VOLPLUS, &_Button_volplus_Gd},
	             {WYVEX_ICON_WHITE, &_Button_white_Gd},
	             {WYVEX_ICON_YELLOW, &_Button_yellow_Gd},
	             {WYVEX_ICON_NOUSE, &_Button_nouse_Gd}};
	// Ties the table to the icon count, so adding an icon without a row here stops the build
	// instead of leaving it untested.
	static_assert(sizeof cases / sizeof cases[0] == ARTWORK_ICON_COUNT, "every icon named");
	for (const Case &c : cases)
		EXPECT_EQ(OSDMenuGetIconPointer(c.number), c.image) << c.number;
}

// Only the low byte of the size selects the font: 0x10E ends in 0x0E, which is 14, and 0xFFFFFF0C
// ends in 12. Likewise 0x112 ends in 18 and measures 0, just as 18 itself does.
TEST_F(Model, GetWMeasuresInTheFiveTextSizesOnly)
{
	OSDMenuLoadStdFonts();
	// Slot 18 must be loaded here; otherwise its width of 0 below could come from a missing font
	// rather than from the size being left out.
	ASSERT_NE(OSDMenuFont_18.fileHandle, nullptr);
	struct Case {
		dword size, width;
	} cases[] = {{10, 12}, {12, 8}, {14, 12}, {16, 12}, {20, 16}, {0x10E, 12}, {0xFFFFFF0C, 8}};
	for (const Case &c : cases)
		EXPECT_EQ(OSDMenuGetW("abcd", c.size), c.width) << c.size;
	for (dword size : {0u, 11u, 18u, 0x112u, 22u})
		EXPECT_EQ(OSDMenuGetW("abcd", size), 0u) << size;
	EXPECT_EQ(OSDMenuGetW("", 14), 0u);
	EXPECT_EQ(OSDMenuGetW(nullptr, 14), 0u);
}

FontRecord *const Slots[7] = {&OSDMenuFont_10, &OSDMenuFont_12, &OSDMenuFont_14, &OSDMenuFont_16,
                              &OSDMenuFont_18, &OSDMenuFont_20, &OSDMenuFont_20B};

// A slot counts as loaded while its file handle is set, which works because freeing clears the
// handle.
int loadedSlots()
{
	int n = 0;
	for (FontRecord *f : Slots)
		n += f->fileHandle != nullptr;
	return n;
}

// The menu and the message box share the seven slots, and the fonts may go only when neither is
// left. The menu is destroyed first here, so the box alone has to keep them.
TEST_F(Model, FontsLiveWhileTheMenuOrTheBoxIsShown)
{
	OSDMenuInitialize(1, 1, 1, "T", "S");
	OSDMenuItemAdd("a", "b", 1, 1, 0);
	EXPECT_EQ(loadedSlots(), 7);
	// A loaded font keeps its file open, so the number of open files follows the number of loaded
	// slots.
	EXPECT_EQ(sim::openFiles(), 7);
	OSDMenuUpdate(0);
	OSDMenuMessageBoxInitialize("T", "Q");
	OSDMenuMessageBoxButtonAdd("Yes");
	OSDMenuMessageBoxShow();
	OSDMenuDestroy();
	EXPECT_EQ(loadedSlots(), 7) << "the box still shows text";
	// Even the direct call must do nothing while the box is up; destroying the box is what finally
	// releases the fonts.
	OSDMenuFreeStdFonts();
	EXPECT_EQ(loadedSlots(), 7);
	OSDMenuMessageBoxDestroy();
	EXPECT_EQ(loadedSlots(), 0);
	for (FontRecord *f : Slots)
		EXPECT_TRUE(allZero(f, sizeof(*f)));
	EXPECT_EQ(sim::openFiles(), 0);
	EXPECT_TRUE(sim::regions().empty());
	EXPECT_EQ(sim::mem().liveBlocks, 0);
	EXPECT_TRUE(sim::normalMode());
}

TEST_F(Model, AMissingFontIsReportedAndTriedAgainOnTheNextLoad)
{
	// The file's bytes are kept before it is removed, so that the same font can be put back for
	// the second load.
	std::string font = menutest::readFile(disk.fonts() / "Calibri_18.ufnt");
	std::filesystem::remove(disk.fonts() / "Calibri_18.ufnt");
	OSDMenuLoadStdFonts();
	EXPECT_EQ(loadedSlots(), 6);
	EXPECT_EQ(OSDMenuFont_18.fileHandle, nullptr);
	// The notice is recognised by its text among the recorded text calls. One missing font must
	// raise it exactly once, and the other six slots load regardless.
	int windows = 0;
	for (const sim::PutSCall &call : sim::putSCalls())
		windows += call.text == "Please install the font";
	EXPECT_EQ(windows, 1);
	ASSERT_TRUE(menutest::writeFile(disk.fonts() / "Calibri_18.ufnt", font));
	OSDMenuLoadStdFonts();
	EXPECT_EQ(loadedSlots(), 7);
	// With neither a menu nor a box open, this call does free the fonts, unlike in the test
	// before.
	OSDMenuFreeStdFonts();
	EXPECT_EQ(loadedSlots(), 0);
}

} // namespace
