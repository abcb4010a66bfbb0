// The directory stack and the directory change over the simulated receiver's
// disk and its table of running TAPs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "sim.h"
#include "support/temp_disk.h"
#include "wyvex_private.h"

namespace
{

class DirTest : public ::testing::Test
{
      protected:
	support::TempDisk disk{"dirstack"};
	std::string root;
	sim::Config cfg;

	void SetUp() override
	{
		ASSERT_TRUE(disk.ok) << disk.error;
		root = disk.root.string();
		makeFolder("/ProgramFiles/Settings");
		cfg.diskRoot = root;
		cfg.startDir = "/ProgramFiles";
	}

	void start()
	{
		sim::reset(cfg);
	}

	void makeFolder(const std::string &path)
	{
		std::filesystem::create_directories(root + path);
	}

	static int chdirCalls()
	{
		return sim::fileOpCalls(sim::FileOp::ChangeDir);
	}
};

TEST_F(DirTest, PopOnEmptyStackDoesNothing)
{
	start();
	EXPECT_EQ(TAPDirStackDepth, -1);
	EXPECT_EQ(HDD_TAP_PopDir(), 0);
	EXPECT_EQ(TAPDirStackDepth, -1);
	EXPECT_EQ(sim::currentDir(), "/ProgramFiles");
	EXPECT_EQ(chdirCalls(), 0);
}

TEST_F(DirTest, SixteenPushesThenRefusalThenPopsInReverse)
{
	for (int i = 0; i < TAPDIR_DEPTH + 1; i++)
		makeFolder("/Work/f" + std::to_string(i));
	start();
	for (int i = 0; i < TAPDIR_DEPTH; i++) {
		ASSERT_EQ(HDD_ChangeDir(("/Work/f" + std::to_string(i)).c_str()), 1);
		EXPECT_EQ(HDD_TAP_PushDir(), 1) << "push " << i;
		EXPECT_EQ(TAPDirStackDepth, i);
	}
	ASSERT_EQ(HDD_ChangeDir("/Work/f16"), 1);
	EXPECT_EQ(HDD_TAP_PushDir(), 0);
	EXPECT_EQ(TAPDirStackDepth, TAPDIR_DEPTH - 1);
	EXPECT_STREQ(TAPDirStack[TAPDIR_DEPTH - 1], "/Work/f15");
	for (int i = TAPDIR_DEPTH - 1; i >= 0; i--) {
		EXPECT_EQ(HDD_TAP_PopDir(), 1) << "pop " << i;
		EXPECT_EQ(sim::currentDir(), "/Work/f" + std::to_string(i));
		EXPECT_EQ(TAPDirStackDepth, i - 1);
	}
	EXPECT_EQ(HDD_TAP_PopDir(), 0);
	EXPECT_EQ(sim::currentDir(), "/Work/f0");
}

TEST_F(DirTest, PopRemovesTheEntryEvenWhenTheFolderIsGone)
{
	makeFolder("/Work/gone");
	start();
	ASSERT_EQ(HDD_ChangeDir("/Work/gone"), 1);
	ASSERT_EQ(HDD_TAP_PushDir(), 1);
	ASSERT_EQ(HDD_ChangeDir("/ProgramFiles/Settings"), 1);
	std::filesystem::remove(root + "/Work/gone");
	EXPECT_EQ(HDD_TAP_PopDir(), 0);
	EXPECT_EQ(TAPDirStackDepth, -1);
	EXPECT_EQ(sim::currentDir(), "/ProgramFiles/Settings");
}

// Both conventions of the host's change-directory result, with a null path or
// a real one as the very first call.
class ChangeDirTest : public DirTest, public ::testing::WithParamInterface<std::tuple<bool, bool>>
{
};

TEST_P(ChangeDirTest, LearnsTheSuccessValueOnce)
{
	cfg.chdirSuccessNonZero = std::get<0>(GetParam());
	bool firstCallNull = std::get<1>(GetParam());
	makeFolder("/DataFiles");
	start();
	if (firstCallNull) {
		EXPECT_EQ(HDD_ChangeDir(nullptr), 0);
		EXPECT_EQ(sim::currentDir(), "/ProgramFiles");
		EXPECT_EQ(TAPDirStackDepth, -1);
		EXPECT_EQ(chdirCalls(), 2); // the calibration and the way back
	}
	EXPECT_EQ(HDD_ChangeDir("/DataFiles"), 1);
	EXPECT_EQ(sim::currentDir(), "/DataFiles");
	EXPECT_EQ(TAPDirStackDepth, -1);
	int calls = chdirCalls();
	EXPECT_EQ(HDD_ChangeDir("/NoSuchFolder"), 0);
	EXPECT_EQ(HDD_ChangeDir("Missing"), 0);
	EXPECT_EQ(sim::currentDir(), "/DataFiles");
	EXPECT_EQ(HDD_ChangeDir("/ProgramFiles"), 1);
	EXPECT_EQ(HDD_ChangeDir("Settings"), 1);
	EXPECT_EQ(sim::currentDir(), "/ProgramFiles/Settings");
	EXPECT_EQ(HDD_ChangeDir(nullptr), 0);
	// Learned once: no more calibration, one host call per change and a
	// second one for each missing folder (this firmware is a UTF-8 one).
	EXPECT_EQ(chdirCalls() - calls, 2 * 2 + 2);
}

// The first folder change of the program's life may come from a pop, with one
// entry on the stack or a full stack: the success value is learnt without
// touching the caller's entries.
class FirstChangeTest : public DirTest, public ::testing::WithParamInterface<std::tuple<bool, bool>>
{
};

TEST_P(FirstChangeTest, FromAPopRestoresEveryEntry)
{
	cfg.chdirSuccessNonZero = std::get<0>(GetParam());
	const int entries = std::get<1>(GetParam()) ? TAPDIR_DEPTH : 1;
	for (int i = 0; i < entries; i++)
		makeFolder("/Work/f" + std::to_string(i));
	start();
	// Only the host is asked to change, so nothing is learnt before the pop.
	for (int i = 0; i < entries; i++) {
		TAP_Hdd_ChangeDir(("/Work/f" + std::to_string(i)).c_str());
		ASSERT_EQ(HDD_TAP_PushDir(), 1);
	}
	TAP_Hdd_ChangeDir("/ProgramFiles/Settings");
	for (int i = entries - 1; i >= 0; i--) {
		EXPECT_EQ(HDD_TAP_PopDir(), 1) << "pop " << i;
		EXPECT_EQ(TAPDirStackDepth, i - 1);
		EXPECT_EQ(sim::currentDir(), "/Work/f" + std::to_string(i));
	}
}

INSTANTIATE_TEST_SUITE_P(Conventions, ChangeDirTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<bool, bool>> &info) {
	                         return std::string(std::get<0>(info.param) ? "OneForSuccess"
	                                                                    : "ZeroForSuccess") +
	                                (std::get<1>(info.param) ? "_NullFirst" : "_PathFirst");
                         });

INSTANTIATE_TEST_SUITE_P(Conventions, FirstChangeTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<bool, bool>> &info) {
	                         return std::string(std::get<0>(info.param) ? "OneForSuccess"
	                                                                    : "ZeroForSuccess") +
	                                (std::get<1>(info.param) ? "_FullStack" : "_OneEntry");
                         });

} // namespace

namespace
{

// A folder whose name is stored in UTF-8, entered by its name in 8859-9.
struct Utf8Name {
	const char *stored;
	const char *typed;
};
const Utf8Name kUtf8Names[] = {
        {"\xC3\x9C", "\xDC"},                   // U+00DC, the same in Latin-1
        {"\xC4\xB0zmir", "\xDDzmir"},           // U+0130, where 8859-9 differs
        {"A/\xC5\x9E\x65hir", "A/\xDE\x65hir"}, // U+015E, two components
};

TEST_F(DirTest, Utf8RetryOnUtf8Firmware)
{
	for (const Utf8Name &n : kUtf8Names)
		makeFolder(std::string("/ProgramFiles/") + n.stored);
	start();
	ASSERT_NE(FIS_fwAppl_ConvertToValidUTF8Str(), nullptr);
	for (const Utf8Name &n : kUtf8Names) {
		ASSERT_EQ(HDD_ChangeDir("/ProgramFiles"), 1);
		int calls = chdirCalls();
		EXPECT_EQ(HDD_ChangeDir(n.typed), 1) << n.stored;
		EXPECT_EQ(sim::currentDir(), std::string("/ProgramFiles/") + n.stored);
		EXPECT_EQ(chdirCalls() - calls, 2);
	}
}

TEST_F(DirTest, NoRetryOnOtherFirmware)
{
	cfg.without = {FW_SYM_CONVERT_UTF8};
	for (const Utf8Name &n : kUtf8Names)
		makeFolder(std::string("/ProgramFiles/") + n.stored);
	start();
	ASSERT_EQ(HDD_ChangeDir("/ProgramFiles"), 1);
	for (const Utf8Name &n : kUtf8Names) {
		int calls = chdirCalls();
		EXPECT_EQ(HDD_ChangeDir(n.typed), 0) << n.stored;
		EXPECT_EQ(sim::currentDir(), "/ProgramFiles");
		EXPECT_EQ(chdirCalls() - calls, 1);
	}
}

// Converted, each 8-bit character takes up to three bytes: a name that might
// not fit the 256 bytes of the converted path is refused without a retry.
TEST_F(DirTest, Utf8RetryOnlyWhenTheConversionFits)
{
	std::string fits(85, '\xDC'), tooLong(86, '\xDC');
	std::string fitsStored, tooLongStored;
	for (size_t i = 0; i < fits.size(); i++)
		fitsStored += "\xC3\x9C";
	tooLongStored = fitsStored + "\xC3\x9C";
	makeFolder("/ProgramFiles/" + fitsStored);
	makeFolder("/ProgramFiles/" + tooLongStored);
	start();
	ASSERT_EQ(HDD_ChangeDir("/ProgramFiles"), 1);
	int calls = chdirCalls();
	EXPECT_EQ(HDD_ChangeDir(tooLong.c_str()), 0);
	EXPECT_EQ(chdirCalls() - calls, 1);
	EXPECT_EQ(sim::currentDir(), "/ProgramFiles");
	EXPECT_EQ(HDD_ChangeDir(fits.c_str()), 1);
	EXPECT_EQ(sim::currentDir(), "/ProgramFiles/" + fitsStored);
}

TEST_F(DirTest, CurrentDirFromTheFirmwareTable)
{
	makeFolder("/ProgramFiles/Settings/Fonts");
	start();
	char buffer[TAPDIR_SLOT];
	EXPECT_EQ(HDD_TAP_GetCurrentDir(buffer), 0);
	EXPECT_STREQ(buffer, "/ProgramFiles");
	ASSERT_EQ(HDD_ChangeDir("Settings/Fonts"), 1);
	EXPECT_EQ(HDD_TAP_GetCurrentDir(buffer), 0);
	EXPECT_STREQ(buffer, "/ProgramFiles/Settings/Fonts");
	EXPECT_EQ(HDD_TAP_GetCurrentDir(nullptr), 0);
}

// The plug-in's record without a folder object, or an object without a path:
// the buffer keeps what it held, and a push keeps the slot's old text.
TEST_F(DirTest, NoFolderInTheFirmwareRecord)
{
	start();
	FwTapTask *task = sim::currentTapTask();
	ASSERT_NE(task, nullptr);
	ASSERT_EQ(HDD_TAP_PushDir(), 1);
	ASSERT_EQ(HDD_TAP_PopDir(), 1);
	FwTapDir *dir = task->dir;
	FwTapDir noPath = {0, nullptr};
	for (FwTapDir *object : {static_cast<FwTapDir *>(nullptr), &noPath}) {
		ASSERT_EQ(HDD_ChangeDir("/ProgramFiles/Settings"), 1);
		task->dir = object;
		char buffer[TAPDIR_SLOT] = "kept";
		EXPECT_EQ(HDD_TAP_GetCurrentDir(buffer), 0);
		EXPECT_STREQ(buffer, "kept");
		EXPECT_EQ(HDD_TAP_PushDir(), 1);
		EXPECT_STREQ(TAPDirStack[0], "/ProgramFiles");
		EXPECT_EQ(HDD_TAP_PopDir(), 1);
		EXPECT_EQ(sim::currentDir(), "/ProgramFiles");
		task->dir = dir;
	}
}

class MissingTable : public DirTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(MissingTable, CurrentDirUnknownAndEveryPushFails)
{
	cfg.without = {GetParam()};
	start();
	char buffer[TAPDIR_SLOT] = "old";
	EXPECT_EQ(HDD_TAP_GetCurrentDir(buffer), -3);
	EXPECT_STREQ(buffer, "");
	EXPECT_EQ(HDD_TAP_GetCurrentDir(nullptr), -3);
	EXPECT_EQ(HDD_TAP_PushDir(), 0);
	EXPECT_EQ(TAPDirStackDepth, -1);
	// Changing folders still works without the table.
	EXPECT_EQ(HDD_ChangeDir("/ProgramFiles/Settings"), 1);
	EXPECT_EQ(sim::currentDir(), "/ProgramFiles/Settings");
}

INSTANTIATE_TEST_SUITE_P(EachTable, MissingTable,
                         ::testing::Values(FW_SYM_TAP_TASK, FW_SYM_CUR_TAP_TASK),
                         [](const ::testing::TestParamInfo<const char *> &info) {
	                         return std::string(info.param + 1);
                         });

// A folder text of 200 bytes or more does not fit a slot: it is refused, not
// cut, and nothing beyond the 200 bytes is written.
TEST_F(DirTest, LongFolderRefused)
{
	std::string longest = "/ProgramFiles/" + std::string(TAPDIR_SLOT - 1 - 14, 'a');
	std::string tooLong = "/ProgramFiles/" + std::string(TAPDIR_SLOT - 14, 'b');
	ASSERT_EQ(longest.size(), size_t(TAPDIR_SLOT - 1));
	makeFolder(longest);
	makeFolder(tooLong);
	start();

	ASSERT_EQ(HDD_ChangeDir(longest.c_str()), 1);
	char buffer[TAPDIR_SLOT + 100];
	std::memset(buffer, 0x55, sizeof buffer);
	EXPECT_EQ(HDD_TAP_GetCurrentDir(buffer), 0);
	EXPECT_EQ(std::string(buffer), longest);
	ASSERT_EQ(HDD_TAP_PushDir(), 1);

	ASSERT_EQ(HDD_ChangeDir(tooLong.c_str()), 1);
	std::memset(buffer, 0x55, sizeof buffer);
	EXPECT_NE(HDD_TAP_GetCurrentDir(buffer), 0);
	EXPECT_STREQ(buffer, "");
	for (size_t i = TAPDIR_SLOT; i < sizeof buffer; i++)
		ASSERT_EQ(buffer[i], 0x55) << "byte " << i;
	EXPECT_EQ(HDD_TAP_PushDir(), 0);
	EXPECT_EQ(TAPDirStackDepth, 0);
	EXPECT_EQ(HDD_TAP_PopDir(), 1);
	EXPECT_EQ(sim::currentDir(), longest);
}

// The marked pair undoes its own push and no other: after a push that saved
// nothing the caller's entry stays, an entry an inner bracket left above it
// goes with it, and an entry popped already is not popped again.
TEST_F(DirTest, MarkedPopUndoesOnlyItsOwnPush)
{
	// A folder too long for a slot cannot be saved.
	const std::string tooLong = "/Work/" + std::string(TAPDIR_SLOT, 'l');
	for (const std::string &folder : {std::string("/Work/outer"), std::string("/Work/inner"),
	                                  std::string("/Work/deep"), tooLong})
		makeFolder(folder);
	start();
	ASSERT_EQ(HDD_ChangeDir("/Work/outer"), 1);
	ASSERT_EQ(HDD_TAP_PushDir(), 1);
	ASSERT_EQ(HDD_ChangeDir(tooLong.c_str()), 1);
	EXPECT_EQ(HDD_TAP_PushDirMark(), -1);
	ASSERT_EQ(HDD_ChangeDir("/Work/inner"), 1);
	EXPECT_EQ(HDD_TAP_PopDirMark(-1), 0);
	EXPECT_EQ(TAPDirStackDepth, 0);
	EXPECT_EQ(sim::currentDir(), "/Work/inner");

	int32_t mark = HDD_TAP_PushDirMark();
	EXPECT_EQ(mark, 1);
	ASSERT_EQ(HDD_ChangeDir("/Work/deep"), 1);
	ASSERT_EQ(HDD_TAP_PushDir(), 1); // left on the stack
	EXPECT_EQ(HDD_TAP_PopDirMark(mark), 1);
	EXPECT_EQ(TAPDirStackDepth, 0);
	EXPECT_EQ(sim::currentDir(), "/Work/inner");
	EXPECT_EQ(HDD_TAP_PopDirMark(mark), 0);
	EXPECT_EQ(TAPDirStackDepth, 0);
	EXPECT_STREQ(TAPDirStack[0], "/Work/outer");
}

// Every caller of the stack in the layer, once with the stack full (its own
// push saves nothing) and once with one slot free (its push is the last that
// fits, so the pushes of the INI engine and the log inside it save nothing):
// the entries below stay as they were, and a caller whose push saved goes
// back to the folder it started in.
struct Caller {
	const char *name;
	void (*run)();
};

void PrintTo(const Caller &c, std::ostream *os)
{
	*os << c.name;
}

class StackedCaller : public ::testing::TestWithParam<Caller>
{
      protected:
	support::TempDisk disk{"stacked", support::TempDisk::Demo};

	void SetUp() override
	{
		ASSERT_TRUE(disk.ok) << disk.error;
		for (int i = 0; i < TAPDIR_DEPTH; i++)
			std::filesystem::create_directories(disk.root / "Work" / std::to_string(i));
		std::filesystem::create_directories(disk.root / "Work" / "caller");
		sim::Config cfg;
		cfg.diskRoot = disk.root.string();
		cfg.startDir = "/ProgramFiles";
		sim::reset(cfg);
	}
	void TearDown() override
	{
		INICloseFile();
		LangUnloadStrings();
		UnloadFirmwareDat();
	}
	static std::vector<std::string> entries()
	{
		return std::vector<std::string>(TAPDirStack, TAPDirStack + TAPDirStackDepth + 1);
	}
};

TEST_P(StackedCaller, TakesNoEntryItDidNotSave)
{
	for (int filled : {TAPDIR_DEPTH, TAPDIR_DEPTH - 1}) {
		SCOPED_TRACE(std::to_string(filled) + " entries");
		TAPDirStackDepth = -1;
		for (int i = 0; i < filled; i++) {
			ASSERT_EQ(HDD_ChangeDir(("/Work/" + std::to_string(i)).c_str()), 1);
			ASSERT_EQ(HDD_TAP_PushDir(), 1);
		}
		ASSERT_EQ(HDD_ChangeDir("/Work/caller"), 1);
		const std::vector<std::string> before = entries();
		GetParam().run();
		EXPECT_EQ(entries(), before);
		if (filled < TAPDIR_DEPTH)
			EXPECT_EQ(sim::currentDir(), "/Work/caller");
	}
}

const Caller kCallers[] = {
        {"LogEntryWyvexPrintf", [] { LogEntryWyvexPrintf(1, "a line"); }},
        // A missing font is logged from inside the font's bracket.
        {"FMUC_LoadFontFile",
         [] {
	         FontRecord font;
	         FMUC_LoadFontFile("Missing.ufnt", &font);
	         FMUC_FreeFontFile(&font);
         }},
        {"INIOpenFile",
         [] {
	         INIOpenFile("DST.ini", "Chronavel");
	         INICloseFile();
         }},
        {"INISaveFile",
         [] {
	         INIOpenFile("DST.ini", "Chronavel");
	         INISetString("DefaultRule", "Europe");
	         INISaveFile("DST.ini", INILOCATION_AtSettings, "Chronavel");
	         INICloseFile();
         }},
        {"LangLoadStrings",
         [] {
	         LangLoadStrings("Chronavel.lng", 47, 0, "Chronavel");
	         LangUnloadStrings();
         }},
        {"LoadFirmwareDat",
         [] {
	         LoadFirmwareDat(nullptr, nullptr, nullptr);
	         UnloadFirmwareDat();
         }},
};

INSTANTIATE_TEST_SUITE_P(EachCaller, StackedCaller, ::testing::ValuesIn(kCallers),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
