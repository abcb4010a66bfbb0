// The log file, the debug console and the checked allocation on the simulated
// receiver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "sim.h"
#include "support/temp_disk.h"
#include "wyvex_private.h"

namespace
{

using namespace std::string_literals;

// Each test gets its own empty disk and a fixed clock. SetUp only fills cfg; the receiver starts
// when the test calls start(), so a test can first change cfg or put files in place. Results are
// then read from the log on the host's disk and from the simulated console.
class DiagTest : public ::testing::Test
{
      protected:
	support::TempDisk disk{"diag"};
	std::string root;
	sim::Config cfg;

	void SetUp() override
	{
		ASSERT_TRUE(disk.ok) << disk.error;
		root = disk.root.string();
		std::filesystem::create_directories(root + "/ProgramFiles/Settings");
		std::filesystem::create_directories(root + "/DataFiles");
		cfg.diskRoot = root;
		cfg.startDir = "/DataFiles";
		// Gives the stamp "2024-03-31 02:00:05" that the tests expect; the one-digit month, hour
		// and second show that fields are padded with zeros.
		cfg.year = 2024, cfg.month = 3, cfg.day = 31;
		cfg.hour = 2, cfg.minute = 0, cfg.second = 5;
	}

	void start()
	{
		sim::reset(cfg);
	}

	// Reads with host streams, so the simulated file operations and their failures play no part,
	// and in binary so that CR LF stays visible. A missing log also gives an empty string; tests
	// that care about the difference check that the file exists.
	std::string logText() const
	{
		std::ifstream in(root + "/ProgramFiles/Settings/Wyvex.log", std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), {});
	}
};

TEST_F(DiagTest, LinesInOrderWithStampAndCrLf)
{
	start();
	// The percent sign arrives through an argument and must come out unchanged.
	LogEntryWyvexPrintf(0, "first %d %s", 42, "100%");
	// The second stamp must follow the clock at the time of the call, not the time of the start.
	sim::setNow(2024, 12, 1, 23, 59, 58);
	LogEntryWyvexPrintf(0, "second");
	EXPECT_EQ(logText(), "2024-03-31 02:00:05 first 42 100%\r\n"
	                     "2024-12-01 23:59:58 second\r\n");
	EXPECT_EQ(sim::currentDir(), "/DataFiles");
	// -1 is the empty folder stack, so every folder saved on the way to the log was taken off
	// again.
	EXPECT_EQ(TAPDirStackDepth, -1);
	EXPECT_EQ(sim::openFiles(), 0);
	EXPECT_EQ(sim::consoleBytes(), "");
}

TEST_F(DiagTest, AppendsToTheExistingLog)
{
	std::ofstream(root + "/ProgramFiles/Settings/Wyvex.log", std::ios::binary) << "old\r\n";
	start();
	LogEntryWyvexPrintf(0, "new");
	EXPECT_EQ(logText(), "old\r\n2024-03-31 02:00:05 new\r\n");
}

// Both host conventions for the folder change: the settings folder is made
// when it is missing, and the caller's folder is restored.
class MissingSettings : public DiagTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(MissingSettings, FolderAndFileAreCreated)
{
	// This remove deletes only an empty folder, which Settings still is after SetUp.
	std::filesystem::remove(root + "/ProgramFiles/Settings");
	cfg.chdirSuccessNonZero = GetParam();
	start();
	LogEntryWyvexPrintf(0, "hello");
	EXPECT_TRUE(std::filesystem::is_directory(root + "/ProgramFiles/Settings"));
	EXPECT_EQ(logText(), "2024-03-31 02:00:05 hello\r\n");
	EXPECT_EQ(sim::currentDir(), "/DataFiles");
	// A folder change whose result was misread would leave the log in the caller's folder.
	EXPECT_FALSE(std::filesystem::exists(root + "/DataFiles/Wyvex.log"));
}

INSTANTIATE_TEST_SUITE_P(Conventions, MissingSettings, ::testing::Bool());

TEST_F(DiagTest, ConsoleEchoWithTwoBlanksAndNul)
{
	start();
	LogEntryWyvexPrintf(1, "FontManager UC: %s", "failed to load x.ufnt");
	// The s suffix keeps the closing NUL in the expected text; a plain literal would end before
	// it. The console line ends in LF alone, the log line in CR LF.
	EXPECT_EQ(sim::consoleBytes(),
	          "2024-03-31 02:00:05  WYVEX - FontManager UC: failed to load x.ufnt\n\0"s);
	EXPECT_EQ(logText(), "2024-03-31 02:00:05 FontManager UC: failed to load x.ufnt\r\n");
}

// The limit applies to the message without its stamp: the log line is 20 + 511 + 2 = 533 bytes.
// The repeating alphabet would show a shifted or damaged text.
TEST_F(DiagTest, LongMessageCutTo511Characters)
{
	start();
	std::string message;
	for (int i = 0; i < 600; i++)
		message += char('a' + i % 26);
	LogEntryWyvexPrintf(1, "%s", message.c_str());
	std::string cut = message.substr(0, 511);
	EXPECT_EQ(logText(), "2024-03-31 02:00:05 " + cut + "\r\n");
	EXPECT_EQ(sim::consoleBytes(), "2024-03-31 02:00:05  WYVEX - " + cut + "\n\0"s);
}

TEST_F(DiagTest, NullFormatTouchesNothing)
{
	start();
	const char *none = nullptr;
	LogEntryWyvexPrintf(1, none);
	EXPECT_FALSE(std::filesystem::exists(root + "/ProgramFiles/Settings/Wyvex.log"));
	EXPECT_EQ(sim::currentDir(), "/DataFiles");
	for (int op = 0; op < sim::kFileOpCount; op++)
		EXPECT_EQ(sim::fileOpCalls(sim::FileOp(op)), 0) << "file operation " << op;
	EXPECT_EQ(sim::consoleBytes(), "");
}

// A folder of the log's name can be neither opened nor replaced.
TEST_F(DiagTest, UnopenableLogStillEchoes)
{
	std::filesystem::create_directory(root + "/ProgramFiles/Settings/Wyvex.log");
	start();
	LogEntryWyvexPrintf(1, "lost");
	EXPECT_TRUE(std::filesystem::is_directory(root + "/ProgramFiles/Settings/Wyvex.log"));
	EXPECT_EQ(sim::consoleBytes(), "2024-03-31 02:00:05  WYVEX - lost\n\0"s);
	EXPECT_EQ(sim::currentDir(), "/DataFiles");
	EXPECT_EQ(TAPDirStackDepth, -1);
}

// A disk that misbehaves once may lose the new entry, never the old ones.
TEST_F(DiagTest, OneFailedFileOperationKeepsTheOldEntries)
{
	const std::string old = "2024-01-01 00:00:00 old\r\n";
	const std::string added = "2024-03-31 02:00:05 new\r\n";
	// Each case fails the first call of one operation. With a log there, a failed Exist must still
	// append: taking the log for missing and creating it anew would lose the old entry. Without
	// one, a failed Open or Exist still gets the entry written, and only a failed Create leaves no
	// file.
	const struct {
		sim::FileOp op;
		bool logThere;
		std::string expected; // the log afterwards; "-" for no file
	} cases[] = {
	        {sim::FileOp::Exist, true, old + added}, {sim::FileOp::Seek, true, old},
	        {sim::FileOp::Open, true, old},          {sim::FileOp::Write, true, old},
	        {sim::FileOp::Open, false, added},       {sim::FileOp::Exist, false, added},
	        {sim::FileOp::Create, false, "-"},
	};
	const std::string log = root + "/ProgramFiles/Settings/Wyvex.log";
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message()
		             << "operation " << int(c.op) << ", log there " << c.logThere);
		std::filesystem::remove(log);
		if (c.logThere)
			std::ofstream(log, std::ios::binary) << old;
		// A fresh receiver for each case, so the console holds this case's line alone.
		start();
		sim::failFileOp(c.op, 1);
		LogEntryWyvexPrintf(1, "new");
		EXPECT_EQ(std::filesystem::exists(log) ? logText() : "-", c.expected);
		EXPECT_EQ(sim::consoleBytes(), "2024-03-31 02:00:05  WYVEX - new\n\0"s);
		EXPECT_EQ(sim::openFiles(), 0);
		EXPECT_EQ(sim::currentDir(), "/DataFiles");
	}
}

// Each entry is one write: whichever write fails, the log holds whole
// entries, each on its own line with its stamp.
TEST_F(DiagTest, AFailedWriteLosesOneWholeEntry)
{
	const std::string old = "2024-01-01 00:00:00 old\r\n";
	const std::string one = "2024-03-31 02:00:05 one\r\n";
	const std::string two = "2024-03-31 02:00:05 two\r\n";
	const std::string three = "2024-03-31 02:00:05 three\r\n";
	// Indexed by the failing write: nth = 2 loses "two" and leaves old, one and three. If an entry
	// took two writes, the second failure would damage "one" instead.
	const std::string expected[] = {old + two + three, old + one + three, old + one + two};
	const std::string log = root + "/ProgramFiles/Settings/Wyvex.log";
	for (int nth = 1; nth <= 3; nth++) {
		SCOPED_TRACE(nth);
		std::ofstream(log, std::ios::binary | std::ios::trunc) << old;
		start();
		sim::failFileOp(sim::FileOp::Write, nth);
		LogEntryWyvexPrintf(0, "one");
		LogEntryWyvexPrintf(0, "two");
		LogEntryWyvexPrintf(0, "three");
		EXPECT_EQ(logText(), expected[nth - 1]);
		EXPECT_EQ(sim::openFiles(), 0);
	}
}

// The console is the first of /dev/pts/0 to /dev/pts/19 that opens.
TEST_F(DiagTest, PrintNetTriesTwentyDevices)
{
	// The first device, one in between, the last one tried, and one just past the range, which
	// must yield no output.
	for (int device : {0, 3, 19, 20}) {
		SCOPED_TRACE(device);
		cfg.consoleDevice = device;
		start();
		PrintNet("x");
		EXPECT_EQ(sim::consoleBytes(), device < 20 ? "x\0"s : "");
	}
}

TEST_F(DiagTest, PrintNetSendsTheTextWithItsNul)
{
	start();
	PrintNet("one\n");
	PrintNet(nullptr);
	PrintNet("");
	PrintNet("two");
	// The null pointer sends nothing, while the empty string sends its NUL alone, hence the two
	// NULs in a row.
	EXPECT_EQ(sim::consoleBytes(), "one\n\0\0two\0"s);
}

TEST_F(DiagTest, CheckedAllocationWarnsOnlyWithATag)
{
	start();
	void *block = TAP_MemAlloc_Chk("LoadFirmwareDat", 64);
	ASSERT_NE(block, nullptr);
	EXPECT_EQ(sim::mem().liveBlocks, 1);
	TAP_MemFree(block);
	EXPECT_EQ(sim::consoleBytes(), "");

	// The failure is used up by one allocation, so it is armed again for the tagged call below.
	// Without a tag the caller just gets NULL and the console stays silent.
	sim::failAlloc(1);
	EXPECT_EQ(TAP_MemAlloc_Chk(nullptr, 100), nullptr);
	EXPECT_EQ(sim::consoleBytes(), "");

	sim::failAlloc(1);
	EXPECT_EQ(TAP_MemAlloc_Chk("LangLoadStrings A", 100), nullptr);
	EXPECT_EQ(sim::consoleBytes(), "TAP_MemAlloc_Chk Warning: TAP_MemAlloc(100) returned NULL "
	                               "pointer @ LangLoadStrings A\n\0"s);
	EXPECT_EQ(sim::mem().liveBlocks, 0);
}

} // namespace
