// Changing settings in memory and writing the file back.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "journal.inc"

namespace
{

// An open block of exactly size bytes holding text, as a file that grew by
// earlier sets would have it.
void useBlock(dword size, const std::string &text)
{
	INICloseFile();
	INIBuffer = static_cast<char *>(TAP_MemAlloc(size));
	ASSERT_NE(INIBuffer, nullptr);
	TAP_MemSet(INIBuffer, 0, size);
	std::memcpy(INIBuffer, text.data(), text.size());
	BufferSize = size;
}

} // namespace

TEST_F(DiskTest, SetReplacesInPlaceAndAppendsInOrder)
{
	struct Case {
		const char *name;
		std::string file;
		std::vector<std::pair<const char *, const char *>> sets;
		std::string expected;
	} cases[] = {
	        {"replace keeps the other lines and writes the caller's key",
	         "; comment\r\n\r\ndefaultrule=Firmware\r\n[x]\r\nOther=1\r\n",
	         {{"DefaultRule", "Europe"}},
	         "; comment\r\n\r\nDefaultRule=Europe\r\n[x]\r\nOther=1\r\n"},
	        {"replace an empty value", "A=\r\nB=2\r\n", {{"A", "new"}}, "A=new\r\nB=2\r\n"},
	        {"replace with a shorter value, LF file",
	         "A=longvalue\nB=2\n",
	         {{"A", "s"}},
	         "A=s\nB=2\n"},
	        {"a disabled copy stays", "#A=old\r\nA=1\r\n", {{"A", "2"}}, "#A=old\r\nA=2\r\n"},
	        {"only a disabled copy: append", "#A=old\r\n", {{"A", "2"}}, "#A=old\r\nA=2\r\n"},
	        {"missing keys are appended in order",
	         "X=1\r\n",
	         {{"DefaultRule", "Firmware"},
	          {"DSTStartRule", "1,6,10,02:00"},
	          {"DSTEndRule", "1,6,4,03:00"}},
	         "X=1\r\nDefaultRule=Firmware\r\nDSTStartRule=1,6,10,02:00\r\nDSTEndRule=1,6,4,"
	         "03:00\r\n"},
	        {"a file without a final line end gets one before the append",
	         "X=1",
	         {{"A", "2"}},
	         "X=1\r\nA=2\r\n"},
	        {"empty file", "", {{"A", "1"}}, "\r\nA=1\r\n"},
	        {"an empty value can be set", "A=1\r\n", {{"A", ""}}, "A=\r\n"},
	        {"a key that holds a line end", "xK\rL=1\r\n", {{"K\rL", "22"}}, "xK\rL=22\r\n"},
	        {"a selector and a line end before the key stay inside the text",
	         "x\rK=1\r\n",
	         {{"\r\rK", "22"}},
	         "x\r\rK=22\r\n"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		put("/DataFiles/t.ini", c.file);
		ASSERT_EQ(INIOpenFile("t.ini", nullptr), INILOCATION_AtCurrentDir);
		for (auto &s : c.sets)
			INISetString(s.first, s.second);
		EXPECT_EQ(text(), c.expected);
		EXPECT_LT(std::strlen(INIBuffer), BufferSize);
		INICloseFile();
	}
	EXPECT_EQ(sim::mem().liveBlocks, 0);
}

TEST_F(DiskTest, SetOnANewFileAndWithoutABuffer)
{
	EXPECT_EQ(INISetString("A", "1"), 0); // nothing open
	ASSERT_EQ(INIOpenFile("new.ini", nullptr), INILOCATION_NewFile);
	INISetString("A", "1");
	INISetString(nullptr, "1");
	INISetString("B", nullptr);
	EXPECT_EQ(text(), "A=1\r\n");
}

TEST_F(DiskTest, SetGrowsTheBlockOneStepAtMost)
{
	// A 1024-byte block with 1000 characters; "K=" + value + CR LF + NUL.
	const std::string base = std::string(998, 'x') + "\r\n";
	struct Case {
		size_t valueLength;
		dword size; // block size afterwards
		bool stored;
	} cases[] = {
	        {19, 1024, true},    // needs 1024
	        {20, 2048, true},    // needs 1025
	        {1043, 2048, true},  // needs 2048
	        {1044, 1024, false}, // needs 2049: dropped
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.valueLength);
		useBlock(1024, base);
		std::string v(c.valueLength, 'v');
		INISetString("K", v.c_str());
		EXPECT_EQ(BufferSize, c.size);
		EXPECT_EQ(text(), c.stored ? base + "K=" + v + "\r\n" : base);
	}

	// Replacing grows the same way; a failed allocation changes nothing.
	useBlock(1024, "K=1\r\n" + base.substr(5));
	const std::string before = text();
	sim::failAlloc(1);
	INISetString("K", std::string(100, 'r').c_str());
	EXPECT_EQ(text(), before);
	EXPECT_EQ(BufferSize, 1024u);
	INISetString("K", std::string(100, 'r').c_str());
	EXPECT_EQ(BufferSize, 2048u);
	EXPECT_EQ(text(), "K=" + std::string(100, 'r') + "\r\n" + base.substr(5));

	useBlock(1024, base);
	sim::failAlloc(1);
	INISetString("K", std::string(100, 'a').c_str());
	EXPECT_EQ(text(), base);
	EXPECT_EQ(BufferSize, 1024u);
	INICloseFile();
	EXPECT_EQ(sim::mem().liveBlocks, 0);
}

TEST_F(DiskTest, SaveWritesEachLocationAndMakesItsFolders)
{
	struct Case {
		int code;
		const char *app;
		const char *path; // null: refused
	} cases[] = {
	        {0, nullptr, "/ProgramFiles/x.ini"},
	        {1, nullptr, "/ProgramFiles/x.ini"},
	        {2, nullptr, "/DataFiles/x.ini"},
	        {3, "App", "/ProgramFiles/Settings/App/x.ini"},
	        {4, nullptr, "/ProgramFiles/Settings/x.ini"},
	        {5, "ignored", "/ProgramFiles/x.ini"},
	        {3, nullptr, nullptr},
	        {3, "", nullptr},
	        {6, nullptr, nullptr},
	        {-1, nullptr, nullptr},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.code);
		std::filesystem::remove_all(root + "/ProgramFiles");
		makeDir("/ProgramFiles");
		std::filesystem::remove(root + "/DataFiles/x.ini");
		ASSERT_EQ(INIOpenFile("x.ini", nullptr), INILOCATION_NewFile);
		INISetString("A", "1");
		EXPECT_EQ(INISaveFile("x.ini", c.code, c.app), c.path ? 1 : 0);
		if (c.path)
			EXPECT_EQ(get(c.path), "A=1\r\n");
		EXPECT_EQ(sim::currentDir(), "/DataFiles");
		INICloseFile();
	}
	EXPECT_EQ(INISaveFile("x.ini", 2, nullptr), 0); // nothing open
	put("/DataFiles/x.ini", "A=1\r\n");
	ASSERT_EQ(INIOpenFile("x.ini", nullptr), INILOCATION_AtCurrentDir);
	EXPECT_EQ(INISaveFile(nullptr, 2, nullptr), 0);
	EXPECT_EQ(INISaveFile("", 2, nullptr), 0);
	EXPECT_EQ(sim::openFiles(), 0);
}

TEST_F(DiskTest, SaveKeepsTheBufferOpenAndLeavesNoTemporaryFile)
{
	const std::string file = "; rules\r\nDefaultRule=Firmware\r\nKeep=me\r\n";
	put("/ProgramFiles/Settings/x.ini", file);
	put("/ProgramFiles/Settings/x.ini.tmp", std::string(5000, 'S')); // stale
	ASSERT_EQ(INIOpenFile("x.ini", nullptr), INILOCATION_AtSettings);
	INISetString("DefaultRule", "Europe");
	ASSERT_EQ(INISaveFile("x.ini", 4, nullptr), 1);
	EXPECT_EQ(get("/ProgramFiles/Settings/x.ini"),
	          "; rules\r\nDefaultRule=Europe\r\nKeep=me\r\n");
	EXPECT_FALSE(exists("/ProgramFiles/Settings/x.ini.tmp"));
	INISetString("Keep", "again");
	ASSERT_EQ(INISaveFile("x.ini", 4, nullptr), 1);
	EXPECT_EQ(get("/ProgramFiles/Settings/x.ini"),
	          "; rules\r\nDefaultRule=Europe\r\nKeep=again\r\n");
}

// Every host call of a save fails once in turn, at each place the save makes
// it, starting from each kind of leftover an earlier save may have left: the
// next open then reads the old text or the new one, complete (the new one
// when the save said it was done), and leaves nothing of either save behind.
// A complete journal is a save that was cut short: its text takes the place
// of the old one.
TEST_F(DiskTest, SaveUnderAFailingHostCallKeepsACompleteFile)
{
	const std::string oldFile = "; rules\r\nDefaultRule=Firmware\r\nOther=line\r\n";
	const std::string newFile = kTextUnitNew;
	const std::string path = "/ProgramFiles/Settings/x.ini";
	const sim::FileOp ops[] = {sim::FileOp::Open,     sim::FileOp::Close,  sim::FileOp::Read,
	                           sim::FileOp::Write,    sim::FileOp::Seek,   sim::FileOp::Len,
	                           sim::FileOp::Exist,    sim::FileOp::Delete, sim::FileOp::Create,
	                           sim::FileOp::ChangeDir};
	const struct Leftover {
		const char *name, *suffix;
		std::string bytes, before; // before: the text the open finds
	} leftovers[] = {
	        {"none", nullptr, "", oldFile},
	        {"torn journal", ".new", kJournalUnitPending.substr(0, 30), oldFile},
	        {"complete journal", ".new", kJournalUnitPending, kTextUnitPending},
	        {"temporary file", ".tmp", std::string(300, 'S'), oldFile},
	};
	int failuresSeen = 0;
	for (const Leftover &left : leftovers) {
		for (sim::FileOp op : ops) {
			for (int n = 1;; n++) {
				SCOPED_TRACE(testing::Message() << "op " << int(op) << " call " << n
				                                << " with leftover " << left.name);
				put(path, oldFile);
				std::filesystem::remove(root + path + ".new");
				std::filesystem::remove(root + path + ".tmp");
				if (left.suffix)
					put(path + left.suffix, left.bytes);
				ASSERT_TRUE(HDD_ChangeDir("/DataFiles"));
				ASSERT_EQ(INIOpenFile("x.ini", nullptr), INILOCATION_AtSettings);
				ASSERT_EQ(text(), left.before);
				INISetString("DefaultRule", "Europe");
				long blocks = sim::mem().liveBlocks;

				int before = sim::fileOpCalls(op);
				sim::failFileOp(op, n);
				int result = INISaveFile("x.ini", 4, nullptr);
				bool reached = sim::fileOpCalls(op) - before >= n;
				sim::failFileOp(op, 0);
				INICloseFile();
				EXPECT_EQ(sim::mem().liveBlocks, blocks - 1);
				EXPECT_EQ(sim::openFiles(),
				          op == sim::FileOp::Close && reached ? 1 : 0);
				sim::reset(cfg);
				ASSERT_TRUE(HDD_ChangeDir("/DataFiles"));

				ASSERT_EQ(INIOpenFile("x.ini", nullptr), INILOCATION_AtSettings);
				const std::string after = text();
				INICloseFile();
				if (result)
					EXPECT_EQ(after, newFile);
				else
					EXPECT_TRUE(after == left.before || after == newFile)
					        << after;
				EXPECT_EQ(get(path), after);
				EXPECT_FALSE(exists(path + ".new"));
				EXPECT_FALSE(exists(path + ".tmp"));
				if (!reached)
					break;
				failuresSeen++;
			}
		}
	}
	EXPECT_GT(failuresSeen, 100);
}

// The journal proves itself with its length and a CRC-32 (checked here
// against Python's zlib); a save whose file could not be written leaves it
// complete, and the next open writes the file from it.
TEST_F(DiskTest, AJournalCutShortIsFinishedByTheNextOpen)
{
	const std::string path = "/ProgramFiles/Settings/x.ini";
	put(path, "; rules\r\nDefaultRule=Firmware\r\nOther=line\r\n");
	ASSERT_EQ(INIOpenFile("x.ini", nullptr), INILOCATION_AtSettings);
	INISetString("DefaultRule", "Europe");
	// Opens: the journal, its check, then the file itself.
	sim::failFileOp(sim::FileOp::Open, 3);
	EXPECT_EQ(INISaveFile("x.ini", 4, nullptr), 0);
	INICloseFile();
	EXPECT_EQ(get(path + ".new"), kJournalUnitNew);
	EXPECT_EQ(get(path), ""); // made, never written
	// As if the power went between removing the old file and making the
	// new one: the file is found by its journal alone.
	std::filesystem::remove(root + path);
	ASSERT_EQ(INIOpenFile("x.ini", nullptr), INILOCATION_AtSettings);
	EXPECT_EQ(text(), kTextUnitNew);
	INICloseFile();
	EXPECT_EQ(get(path), kTextUnitNew);
	EXPECT_FALSE(exists(path + ".new"));
}

// Journals of someone else's making: only one that proves itself complete
// becomes the file; any other is removed and the file read as it is. One
// that is not a file (a folder of that name) is left alone, and a save then
// fails with one log line instead of losing every save unseen.
TEST_F(DiskTest, JournalsThatDoNotProveThemselvesAreRefused)
{
	const std::string path = "/ProgramFiles/Settings/x.ini";
	const std::string file = "; rules\r\nDefaultRule=Firmware\r\nOther=line\r\n";
	std::string lying = kJournalUnitPending;
	lying[lying.size() - 8] ^= 1; // the length in the trailer
	std::string badSum = kJournalUnitPending;
	badSum[3] ^= 0x20; // a changed text under the old checksum
	std::string withNul = kJournalUnitPending;
	withNul[5] = '\0';
	const struct {
		const char *name;
		std::string journal;
		bool finished;
	} cases[] = {
	        {"complete", kJournalUnitPending, true},
	        {"empty", "", false},
	        {"shorter than a trailer", kJournalUnitPending.substr(0, 10), false},
	        {"without its trailer", kTextUnitPending, false},
	        {"cut in the trailer",
	         kJournalUnitPending.substr(0, kJournalUnitPending.size() - 1), false},
	        {"trailer lying about the length", lying, false},
	        {"text not matching the checksum", badSum, false},
	        {"a NUL in the text", withNul, false},
	        {"a trailer of its own only", kJournalUnitPending.substr(kTextUnitPending.size()),
	         false},
	        {"oversize", std::string(70000, 'A') + kJournalUnitPending, false},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		put(path, file);
		put(path + ".new", c.journal);
		ASSERT_EQ(INIOpenFile("x.ini", nullptr), INILOCATION_AtSettings);
		EXPECT_EQ(text(), c.finished ? kTextUnitPending : file);
		INICloseFile();
		EXPECT_EQ(get(path), c.finished ? kTextUnitPending : file);
		EXPECT_FALSE(exists(path + ".new"));
		EXPECT_EQ(sim::mem().liveBlocks, 0);
	}

	// Only a journal: a refused one leaves the file missing there, and the
	// search goes on to the next place.
	std::filesystem::remove(root + path);
	put(path + ".new", kJournalUnitPending.substr(0, 20));
	put("/ProgramFiles/x.ini", "Where=ProgramFiles\r\n");
	EXPECT_EQ(INIOpenFile("x.ini", nullptr), INILOCATION_AtProgramFiles);
	EXPECT_EQ(text(), "Where=ProgramFiles\r\n");
	INICloseFile();
	EXPECT_FALSE(exists(path + ".new"));

	put(path, file);
	makeDir(path + ".new/inside");
	ASSERT_EQ(INIOpenFile("x.ini", nullptr), INILOCATION_AtSettings);
	EXPECT_EQ(text(), file);
	INISetString("DefaultRule", "Europe");
	EXPECT_EQ(INISaveFile("x.ini", 4, nullptr), 0);
	INICloseFile();
	EXPECT_EQ(get(path), file);
	auto log = get("/ProgramFiles/Settings/Wyvex.log");
	ASSERT_TRUE(log);
	EXPECT_EQ(std::count(log->begin(), log->end(), '\n'), 1) << *log;
	EXPECT_NE(log->find("x.ini.new cannot be removed; x.ini not saved"), std::string::npos)
	        << *log;
}
