// What the plug-in holds while it runs and gives back: fonts only while
// something of the menu is on screen, nothing at all after it ends; and a
// receiver without the font files.
#include "menu_session.h"

namespace
{

using namespace menutest;

// Exported names of the plug-in's font records, looked up through sym. 20 and 20B have a record
// each, so a full load is seven fonts and seven open files.
const char *const kSlots[7] = {"OSDMenuFont_10", "OSDMenuFont_12", "OSDMenuFont_14",
                               "OSDMenuFont_16", "OSDMenuFont_18", "OSDMenuFont_20",
                               "OSDMenuFont_20B"};

class Resources : public Session
{
      protected:
	// Counts a font as loaded by its file handle alone, so a record that still holds other stale
	// data is not noticed here; fontsCleared looks for that.
	static int loadedFonts()
	{
		int n = 0;
		for (const char *slot : kSlots)
			n += sym<FontRecord>(slot)->fileHandle != nullptr;
		return n;
	}
	// Stricter than loadedFonts: each byte of each record must be zero, so a font whose file was
	// closed but whose other fields were left behind still fails.
	static bool fontsCleared()
	{
		for (const char *slot : kSlots) {
			const unsigned char *p = (const unsigned char *)sym<FontRecord>(slot);
			for (size_t i = 0; i < sizeof(FontRecord); i++)
				if (p[i])
					return false;
		}
		return true;
	}
	// Call it after the idle event that ends the program but before the plug-in is unloaded,
	// because the font records are still read through their symbols. The checks are all EXPECT, so
	// one leak does not hide the next.
	static void expectNothingLeft()
	{
		EXPECT_TRUE(sim::exited());
		EXPECT_TRUE(sim::regions().empty()) << sim::regions().size() << " regions left";
		EXPECT_EQ(sim::openFiles(), 0);
		EXPECT_EQ(sim::mem().liveBlocks, 0);
		EXPECT_EQ(sim::mem().liveBytes, 0);
		EXPECT_EQ(sim::mem().badFrees, 0);
		EXPECT_TRUE(fontsCleared());
		EXPECT_TRUE(sim::normalMode());
	}
	// Counts the texts drawn so far, not the windows now open: the number keeps growing after a
	// window has closed.
	static int fontWindows()
	{
		int n = 0;
		for (const sim::PutSCall &call : sim::putSCalls())
			n += call.text == "Please install the font";
		return n;
	}
};

// The keys are sent to a freshly opened menu and must bring it to state 4, the state from which
// the next idle event ends the program.
struct Ending {
	const char *name;
	std::vector<dword> keys;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const Ending &e, std::ostream *os)
{
	*os << e.name;
}

class Endings : public Resources, public ::testing::WithParamInterface<Ending>
{
};

TEST_P(Endings, NothingIsLeftAfterTheProgramEnds)
{
	open();
	for (dword key : GetParam().keys)
		sim::sendKey(key);
	ASSERT_EQ(state(), 4);
	sim::idle();
	expectNothingLeft();
}

// The names become part of the test names, so they must be unique and free of spaces. In the last
// sequence kGreen, kRight, kOk answers the save question with No and returns to the menu; the
// final kRecord, kOk ends it.
INSTANTIATE_TEST_SUITE_P(
        Menu, Endings,
        ::testing::Values(Ending{"ExitAtOnce", {kExit, kOk}},
                          Ending{"SaveAfterEdits", {kRight, kDown, kLeft, kRecord, kOk}},
                          Ending{"AfterReloadAndQuestions",
                                 {kRight, kRecall, kDown, kExit, kExit, kGreen, kRight, kOk, kRight,
                                  kRecord, kOk}}),
        [](const ::testing::TestParamInfo<Ending> &info) { return std::string(info.param.name); });

TEST_F(Resources, FontsAreHeldOnlyWhileTheMenuOrTheBoxIsShown)
{
	start();
	// Starting alone loads nothing; the first event builds the menu and loads the fonts.
	EXPECT_EQ(loadedFonts(), 0);
	sim::idle();
	EXPECT_EQ(loadedFonts(), 7);
	EXPECT_EQ(sim::openFiles(), 7);
	sim::sendKey(kExit);
	EXPECT_EQ(loadedFonts(), 7);
	sim::sendKey(kExit);
	EXPECT_EQ(loadedFonts(), 7) << "the menu is still shown";
	sim::sendKey(kRecall);
	EXPECT_EQ(state(), 0);
	EXPECT_TRUE(fontsCleared()) << "nothing shown after Reload";
	EXPECT_EQ(sim::openFiles(), 0);
	sim::idle();
	EXPECT_EQ(loadedFonts(), 7);
	sim::sendKey(kRecord);
	sim::sendKey(kOk);
	EXPECT_EQ(state(), 4);
	EXPECT_TRUE(fontsCleared()) << "freed as the menu goes, before the program ends";
	EXPECT_EQ(sim::openFiles(), 0);
}

TEST_F(Resources, WithoutFontFilesTheMenuStillWorksWithoutText)
{
	removeFonts(disk);
	start();
	sim::idle();
	ASSERT_EQ(state(), 1);
	EXPECT_EQ(fontWindows(), 7) << "one window per missing font";
	// Each window holds the plug-in for 300 ticks, 2100 in all.
	EXPECT_EQ(sim::delayedTicks(), 7 * 300);
	std::vector<std::string> named;
	// The prefix is 15 characters long, so the rest is the file name. The names are compared in
	// order, which also catches a font tried twice or skipped.
	for (const sim::PutSCall &call : sim::putSCalls())
		if (call.text.rfind("failed to load ", 0) == 0)
			named.push_back(call.text.substr(15));
	EXPECT_EQ(named, std::vector<std::string>(std::begin(kFontFiles), std::end(kFontFiles)));
	EXPECT_EQ(sim::regions().size(), 2u) << "the menu and its bar; the windows are gone";

	// The menu is drawn without any text: its title area is plain.
	const sim::Region *r = sim::region(osdRgn());
	ASSERT_NE(r, nullptr);
	int drawn = 0;
	for (int y = 0; y < 95; y++)
		for (int x = 0; x < 720; x++)
			drawn += r->at(x, y) != 0xFF101010;
	EXPECT_EQ(drawn, 0);
	EXPECT_EQ(inkBox(r, 0xFFFFFFFF, 60, 96, 660, 463), Box{});

	// Editing still works, and each time fonts are loaded the windows return.
	sim::sendKey(kRight);
	EXPECT_EQ(field("currentMode"), 1);
	sim::sendKey(kExit);
	EXPECT_EQ(state(), 2);
	// The count runs on: 7 from building the menu and 7 more by the time the question box is open.
	EXPECT_EQ(fontWindows(), 14);
	sim::sendKey(kOk);
	sim::idle();
	// A font that failed to load must leave its record zeroed too, as fontsCleared is checked here
	// as well.
	expectNothingLeft();
}

} // namespace
