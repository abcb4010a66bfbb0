// Changing settings in memory and writing the file back.
#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <optional>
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

// The log holds the one line, and nothing else.
void expectOnlyLogLine(const std::optional<std::string> &log, const char *line)
{
	ASSERT_TRUE(log);
	EXPECT_EQ(std::count(log->begin(), log->end(), '\n'), 1) << *log;
	EXPECT_NE(log->find(line), std::string::npos) << *log;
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

TEST_F(DiskTest, SaveKeepsTheBufferOpen)
{
	const std::string file = "; rules\r\nDefaultRule=Firmware\r\nKeep=me\r\n";
	put("/ProgramFiles/Settings/x.ini", file);
	ASSERT_EQ(INIOpenFile("x.ini", nullptr), INILOCATION_AtSettings);
	INISetString("DefaultRule", "Europe");
	ASSERT_EQ(INISaveFile("x.ini", 4, nullptr), 1);
	EXPECT_EQ(get("/ProgramFiles/Settings/x.ini"),
	          "; rules\r\nDefaultRule=Europe\r\nKeep=me\r\n");
	INISetString("Keep", "again");
	ASSERT_EQ(INISaveFile("x.ini", 4, nullptr), 1);
	EXPECT_EQ(get("/ProgramFiles/Settings/x.ini"),
	          "; rules\r\nDefaultRule=Europe\r\nKeep=again\r\n");
	EXPECT_FALSE(exists("/ProgramFiles/Settings/x.ini.new"));
}

namespace
{

// A journal marked spent: what a save leaves when it cannot remove its
// journal once the file is proved.
std::string spent(std::string journal)
{
	journal[7] = '0';
	return journal;
}

} // namespace

// Every host call of a save fails once in turn, at each place the save makes
// it, starting from each kind of leftover an earlier save may have left: the
// next open then reads the old text or the new one, complete (the new one
// when the save said it was done), and leaves nothing of either save behind.
// A complete journal over a missing file is a save that was cut short: its
// text takes the place of the old one. A file of someone else's beside it
// (x.ini.tmp) stays as it was.
TEST_F(DiskTest, SaveUnderAFailingHostCallKeepsACompleteFile)
{
	const std::string oldFile = kUnitOld;
	const std::string newFile = kTextUnitNew;
	const std::string path = "/ProgramFiles/Settings/x.ini";
	const sim::FileOp ops[] = {sim::FileOp::Open,     sim::FileOp::Close,  sim::FileOp::Read,
	                           sim::FileOp::Write,    sim::FileOp::Seek,   sim::FileOp::Len,
	                           sim::FileOp::Exist,    sim::FileOp::Delete, sim::FileOp::Create,
	                           sim::FileOp::ChangeDir};
	const struct Leftover {
		const char *name, *suffix;
		std::string bytes, before; // before: the text the open finds
		bool noFile;               // x.ini is not there
	} leftovers[] = {
	        {"none", nullptr, "", oldFile, false},
	        {"torn journal", ".new", kJournalUnitPending.substr(0, 30), oldFile, false},
	        {"complete journal over the old file", ".new", kJournalUnitPending, oldFile, false},
	        {"complete journal, file gone", ".new", kJournalUnitPending, kTextUnitPending,
	         true},
	        {"spent journal, file gone", ".new", spent(kJournalUnitPending), "\r\n", true},
	        {"someone's x.ini.tmp", ".tmp", std::string(300, 'S'), oldFile, false},
	};
	int failuresSeen = 0;
	for (const Leftover &left : leftovers) {
		for (sim::FileOp op : ops) {
			for (int n = 1;; n++) {
				SCOPED_TRACE(testing::Message() << "op " << int(op) << " call " << n
				                                << " with leftover " << left.name);
				put(path, oldFile);
				if (left.noFile)
					std::filesystem::remove(root + path);
				std::filesystem::remove(root + path + ".new");
				std::filesystem::remove(root + path + ".tmp");
				if (left.suffix)
					put(path + left.suffix, left.bytes);
				ASSERT_TRUE(HDD_ChangeDir("/DataFiles"));
				int opened = INIOpenFile("x.ini", nullptr);
				ASSERT_EQ(opened, left.noFile && left.before == "\r\n"
				                          ? INILOCATION_NewFile
				                          : INILOCATION_AtSettings);
				ASSERT_EQ(text(), opened == INILOCATION_NewFile ? "" : left.before);
				const std::string expectNew = opened == INILOCATION_NewFile
				                                      ? "DefaultRule=Europe\r\n"
				                                      : newFile;
				const std::string before =
				        opened == INILOCATION_NewFile ? std::string() : left.before;
				INISetString("DefaultRule", "Europe");
				long blocks = sim::mem().liveBlocks;

				int calls = sim::fileOpCalls(op);
				sim::failFileOp(op, n);
				int result = INISaveFile("x.ini", 4, nullptr);
				bool reached = sim::fileOpCalls(op) - calls >= n;
				sim::failFileOp(op, 0);
				INICloseFile();
				EXPECT_EQ(sim::mem().liveBlocks, blocks - 1);
				EXPECT_EQ(sim::openFiles(),
				          op == sim::FileOp::Close && reached ? 1 : 0);
				sim::reset(cfg);
				ASSERT_TRUE(HDD_ChangeDir("/DataFiles"));

				int reopened = INIOpenFile("x.ini", nullptr);
				const std::string after = text();
				INICloseFile();
				if (result)
					EXPECT_EQ(after, expectNew);
				else if (reopened == INILOCATION_NewFile)
					EXPECT_TRUE(before.empty()) << "the file is gone";
				else
					EXPECT_TRUE(after == before || after == expectNew) << after;
				if (reopened != INILOCATION_NewFile)
					EXPECT_EQ(get(path), after);
				// A spent journal where no file is holds nothing; looking does
				// not remove it, a save that failed may leave it.
				if (!(left.noFile && !result && get(path + ".new") == left.bytes &&
				      left.bytes == spent(kJournalUnitPending)))
					EXPECT_FALSE(exists(path + ".new"));
				if (left.suffix && std::string(left.suffix) == ".tmp")
					EXPECT_EQ(get(path + ".tmp"), left.bytes);
				if (!reached)
					break;
				failuresSeen++;
			}
		}
	}
	EXPECT_GT(failuresSeen, 100);
}

namespace
{

// What an open or a save does with the journal's place and the file's.
enum class Act { Read, Finish, Drop, Refuse };

// A place's content in the grid: nothing, bytes, or a folder (there, and
// never readable as a file).
struct Content {
	std::optional<std::string> bytes;
	bool folder = false;
};
const Content kNothing{};
const Content kFolder{std::nullopt, true};
Content bytes(const std::string &b)
{
	return {b, false};
}

} // namespace

// The journal's decision over the whole grid: each journal state (none,
// spent, whole, marked, of an earlier build, unreadable, not ours) against
// each state of the file (missing, the start of the journal's text, the
// text, another file, unreadable), with what an open and then a save do.
// Every row is a folder a save cut short leaves, or what the owner made of
// it since. An open never removes anything before it reads the place; a
// finished save is logged with the time it was made.
TEST_F(DiskTest, TheJournalDecisionOverEveryState)
{
	const std::string path = "/ProgramFiles/Settings/x.ini";
	const std::string log = "/ProgramFiles/Settings/Wyvex.log";
	const std::string saved = kTextUnitNew;
	const std::string start = saved.substr(0, saved.size() - 1); // one byte short
	const std::string other = "; mine\r\nDefaultRule=Manual\r\n";
	const struct Row {
		const char *journal;
		Content j;
	} journals[] = {
	        {"none", kNothing},
	        {"empty", bytes("")},
	        {"torn", bytes(kJournalUnitNew.substr(0, 30))},
	        {"spent", bytes(spent(kJournalUnitNew))},
	        {"whole, not marked", bytes(kWholeJournalUnitNew)},
	        {"marked", bytes(kJournalUnitNew)},
	        {"of the build before", bytes(kBuiltJournalUnitNew)},
	        {"of the earliest build", bytes(kTrailerJournalUnitNew)},
	        {"a folder", kFolder},
	        {"someone's file", bytes("mine\r\n")},
	};
	const struct Column {
		const char *file;
		Content f;
	} files[] = {
	        {"missing", kNothing},
	        {"empty", bytes("")},
	        {"one byte short of the text", bytes(start)},
	        {"the text", bytes(saved)},
	        {"another file", bytes(other)},
	        {"a folder", kFolder},
	};
	using A = Act;
	// journals x files, in the order above.
	const Act grid[10][6] = {
	        {A::Read, A::Read, A::Read, A::Read, A::Read, A::Refuse},
	        {A::Drop, A::Drop, A::Drop, A::Drop, A::Drop, A::Refuse},
	        {A::Drop, A::Drop, A::Drop, A::Drop, A::Drop, A::Refuse},
	        {A::Drop, A::Drop, A::Drop, A::Drop, A::Drop, A::Refuse},
	        {A::Drop, A::Drop, A::Drop, A::Drop, A::Drop, A::Refuse},
	        {A::Finish, A::Finish, A::Finish, A::Drop, A::Drop, A::Refuse},
	        {A::Finish, A::Finish, A::Finish, A::Drop, A::Drop, A::Refuse},
	        {A::Finish, A::Finish, A::Finish, A::Drop, A::Drop, A::Refuse},
	        {A::Refuse, A::Refuse, A::Refuse, A::Refuse, A::Refuse, A::Refuse},
	        {A::Read, A::Read, A::Read, A::Read, A::Read, A::Refuse},
	};
	auto place = [&](const std::string &p, const Content &c) {
		std::filesystem::remove_all(root + p);
		if (c.folder)
			makeDir(p + "/inside");
		else if (c.bytes)
			put(p, *c.bytes);
	};
	auto holds = [&](const std::string &p, const Content &c) {
		if (c.folder)
			return exists(p + "/inside");
		return get(p) == c.bytes;
	};
	for (int r = 0; r < 10; r++) {
		for (int c = 0; c < 6; c++) {
			const Row &jr = journals[r];
			const Column &fc = files[c];
			const Act act = grid[r][c];
			SCOPED_TRACE(testing::Message() << "journal " << jr.journal << ", file "
			                                << fc.file << ", action " << int(act));
			std::filesystem::remove(root + log);
			place(path, fc.f);
			place(path + ".new", jr.j);
			// A place holds the file only when the file is there or a
			// journal may give it; looking removes nothing.
			const bool counted =
			        fc.f.bytes || fc.f.folder || act == A::Finish || act == A::Refuse;
			const int opened = INIOpenFile("x.ini", nullptr);
			const std::string read = text();
			INICloseFile();
			EXPECT_EQ(sim::mem().liveBlocks, 0);
			EXPECT_EQ(sim::openFiles(), 0);
			if (!counted) {
				EXPECT_EQ(opened, INILOCATION_NewFile);
				EXPECT_TRUE(holds(path, fc.f));
				EXPECT_TRUE(holds(path + ".new", jr.j));
			} else if (act == A::Refuse) {
				EXPECT_EQ(opened, INILOCATION_None);
				EXPECT_TRUE(holds(path, fc.f));
				EXPECT_TRUE(holds(path + ".new", jr.j));
				auto l = get(log);
				ASSERT_TRUE(l);
				EXPECT_NE(
				        l->find("INIOpenFile: x.ini cannot be read (TAP_Hdd_Fopen "
				                "failed)"),
				        std::string::npos)
				        << *l;
			} else if (act == A::Finish) {
				EXPECT_EQ(opened, INILOCATION_AtSettings);
				EXPECT_EQ(read, saved);
				EXPECT_EQ(get(path), saved);
				EXPECT_FALSE(exists(path + ".new"));
				const std::string when =
				        r == 5 ? std::string("a save of ") + kJournalSaved
				               : std::string("an earlier build's save");
				expectOnlyLogLine(get(log), ("INIFinishSave: x.ini written from "
				                             "x.ini.new, " +
				                             when + " cut short")
				                                    .c_str());
			} else {
				EXPECT_EQ(opened, INILOCATION_AtSettings);
				EXPECT_EQ(read, fc.f.bytes->empty() ? "\r\n" : *fc.f.bytes);
				EXPECT_TRUE(holds(path, fc.f));
				EXPECT_EQ(exists(path + ".new"),
				          act == A::Read && jr.j.bytes.has_value());
			}

			// A save into the place after that open: refused where nothing
			// could be read, and where someone's file is in the journal's
			// way; otherwise it writes its text and leaves no journal.
			if (opened == INILOCATION_None)
				continue;
			ASSERT_EQ(INIOpenFile("x.ini", nullptr), opened);
			INISetString("DefaultRule", "Europe");
			const std::string want = text();
			const bool ours = r != 9;
			EXPECT_EQ(INISaveFile("x.ini", 4, nullptr), ours);
			INICloseFile();
			if (ours) {
				EXPECT_EQ(get(path), want);
				EXPECT_FALSE(exists(path + ".new"));
			} else {
				EXPECT_EQ(get(path + ".new"), jr.j.bytes);
			}
		}
	}
}

// A journal that cannot be read now (a failing read, a failing length, no
// memory for its text), or a file beside it that cannot, may be whole: both
// stay, nothing is read (the file may be cut short), and the next open
// finishes the save. A failing length and a failing read of one byte
// together (what an empty file would give) are not taken for an empty
// journal or file: a second open must agree.
TEST_F(DiskTest, AJournalThatCannotBeReadNowStays)
{
	const std::string path = "/ProgramFiles/Settings/x.ini";
	struct Fail {
		std::optional<sim::FileOp> op; // empty: an allocation
		int nth;                       // of the open's calls of that kind
	};
	const struct {
		const char *name;
		std::vector<Fail> fails;
	} cases[] = {
	        {"the journal's read", {{sim::FileOp::Read, 1}}},
	        {"the journal's length", {{sim::FileOp::Len, 1}}},
	        {"the file's length", {{sim::FileOp::Len, 2}}},
	        {"the file's read", {{sim::FileOp::Read, 2}}},
	        {"no memory for the journal", {{std::nullopt, 1}}},
	        {"the journal's length and its read",
	         {{sim::FileOp::Len, 1}, {sim::FileOp::Read, 1}}},
	        {"the file's length and its read", {{sim::FileOp::Len, 2}, {sim::FileOp::Read, 2}}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		put(path, kTextUnitNew.substr(0, 10));
		put(path + ".new", kJournalUnitNew);
		for (const Fail &f : c.fails)
			if (f.op)
				sim::failFileOp(*f.op, f.nth);
			else
				sim::failAlloc(f.nth);
		EXPECT_EQ(INIOpenFile("x.ini", nullptr), INILOCATION_None);
		sim::failFileOp(sim::FileOp::Read, 0);
		sim::failFileOp(sim::FileOp::Len, 0);
		sim::failAlloc(0);
		INICloseFile();
		EXPECT_EQ(get(path + ".new"), kJournalUnitNew);
		EXPECT_EQ(get(path), kTextUnitNew.substr(0, 10));
		ASSERT_EQ(INIOpenFile("x.ini", nullptr), INILOCATION_AtSettings);
		EXPECT_EQ(text(), kTextUnitNew);
		INICloseFile();
		EXPECT_EQ(get(path), kTextUnitNew);
		EXPECT_FALSE(exists(path + ".new"));
		EXPECT_EQ(sim::mem().liveBlocks, 0);
	}
}

// While a whole journal cannot be written into its file (here every write
// fails, as on a full disk), its text is what the file holds for a reader:
// the open gives it (and logs that once), and a save fails with its line.
TEST_F(DiskTest, AJournalThatCannotBeFinishedIsReadInsteadOfTheFile)
{
	const std::string path = "/ProgramFiles/Settings/x.ini";
	put(path, kTextUnitPending.substr(0, 20));
	put(path + ".new", kJournalUnitPending);
	for (int round = 0; round < 2; round++) {
		sim::failFileOp(sim::FileOp::Write, 1);
		ASSERT_EQ(INIOpenFile("x.ini", nullptr), INILOCATION_AtSettings);
		sim::failFileOp(sim::FileOp::Write, 0);
		EXPECT_EQ(text(), kTextUnitPending);
		INICloseFile();
		EXPECT_EQ(get(path + ".new"), kJournalUnitPending);
		EXPECT_FALSE(exists(path)) << "a file cut short is not left for other readers";
	}
	expectOnlyLogLine(get("/ProgramFiles/Settings/Wyvex.log"),
	                  "INIOpenFile: x.ini is read from the journal of a save cut short");

	sim::failFileOp(sim::FileOp::Write, 1);
	ASSERT_EQ(INIOpenFile("x.ini", nullptr), INILOCATION_AtSettings);
	EXPECT_EQ(text(), kTextUnitPending);
	INISetString("DefaultRule", "Europe");
	sim::failFileOp(sim::FileOp::Write, 1);
	EXPECT_EQ(INISaveFile("x.ini", 4, nullptr), 0);
	sim::failFileOp(sim::FileOp::Write, 0);
	INICloseFile();
	auto log = get("/ProgramFiles/Settings/Wyvex.log");
	ASSERT_TRUE(log);
	EXPECT_NE(log->find("INISaveFile: an earlier save of x.ini cannot be finished; not saved"),
	          std::string::npos)
	        << *log;
	EXPECT_EQ(get(path + ".new"), kJournalUnitPending);
	// Once the disk takes writes again, the earlier save is finished.
	ASSERT_EQ(INIOpenFile("x.ini", nullptr), INILOCATION_AtSettings);
	INICloseFile();
	EXPECT_EQ(get(path), kTextUnitPending);
	EXPECT_FALSE(exists(path + ".new"));
}

// Journals of someone else's making: only one that proves itself complete
// is read as one; a torn one of ours (it starts with the mark) is removed;
// a file in the journal's place that is not ours is never removed or
// written over, and a save past it fails with one log line.
TEST_F(DiskTest, JournalsThatDoNotProveThemselvesAreRefused)
{
	const std::string path = "/ProgramFiles/Settings/x.ini";
	const std::string file = "; rules\r\nDefaultRule=Firmware\r\nOther=line\r\n";
	std::string lying = kJournalUnitPending;
	lying[8] ^= 1; // the length in the header
	std::string badSum = kJournalUnitPending;
	badSum[20] ^= 0x20; // a changed text under the old checksum
	// A NUL in the text, under a checksum that matches it.
	std::string withNul = kJournalUnitPending;
	withNul[20] = '\0';
	dword crc = INIChecksum(INIChecksum(0, withNul.data(), 12), withNul.data() + 16,
	                        dword(withNul.size() - 16));
	for (int i = 0; i < 4; i++)
		withNul[12 + i] = char(crc >> (8 * i));
	const struct {
		const char *name;
		std::string journal;
		bool ours;
	} cases[] = {
	        {"empty", "", true},
	        {"the start of the mark", kJournalUnitPending.substr(0, 5), true},
	        {"shorter than a header", kJournalUnitPending.substr(0, 10), true},
	        {"cut in the text", kJournalUnitPending.substr(0, kJournalUnitPending.size() - 1),
	         true},
	        {"header lying about the length", lying, true},
	        {"text not matching the checksum", badSum, true},
	        {"a NUL in the text", withNul, true},
	        {"a spent journal", spent(kJournalUnitPending), true},
	        {"the text alone", kTextUnitPending, false},
	        {"the journal of the earlier format", kTextUnitPending + std::string("\0WyvexJ", 8),
	         false},
	        {"a later format",
	         kJournalUnitPending.substr(0, 7) + "9" + kJournalUnitPending.substr(8), false},
	        {"oversize text of someone's", std::string(70000, 'A'), false},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		std::filesystem::remove(root + "/ProgramFiles/Settings/Wyvex.log");
		put(path, file);
		put(path + ".new", c.journal);
		ASSERT_EQ(INIOpenFile("x.ini", nullptr), INILOCATION_AtSettings);
		EXPECT_EQ(text(), file);
		INICloseFile();
		EXPECT_EQ(get(path), file);
		if (c.ours)
			EXPECT_FALSE(exists(path + ".new"));
		else
			EXPECT_EQ(get(path + ".new"), c.journal);
		EXPECT_EQ(sim::mem().liveBlocks, 0);

		// A save beside a file that is not ours fails and leaves both.
		ASSERT_EQ(INIOpenFile("x.ini", nullptr), INILOCATION_AtSettings);
		INISetString("DefaultRule", "Europe");
		EXPECT_EQ(INISaveFile("x.ini", 4, nullptr), c.ours);
		INICloseFile();
		if (c.ours)
			continue;
		EXPECT_EQ(get(path), file);
		EXPECT_EQ(get(path + ".new"), c.journal);
		expectOnlyLogLine(get("/ProgramFiles/Settings/Wyvex.log"),
		                  "INISaveFile: x.ini.new is in the way; x.ini not saved");
	}

	// Only a journal that is not whole: the file is not there, and the
	// search goes on to the next place, leaving the journal as it is (looking
	// removes nothing); a save into its place removes it, and where that
	// removal fails it is marked spent.
	std::filesystem::remove(root + path);
	put(path + ".new", kJournalUnitPending.substr(0, 20));
	put("/ProgramFiles/x.ini", "Where=ProgramFiles\r\n");
	EXPECT_EQ(INIOpenFile("x.ini", nullptr), INILOCATION_AtProgramFiles);
	EXPECT_EQ(text(), "Where=ProgramFiles\r\n");
	EXPECT_EQ(get(path + ".new"), kJournalUnitPending.substr(0, 20));
	sim::failFileOp(sim::FileOp::Delete, 1);
	EXPECT_EQ(INISaveFile("x.ini", 4, nullptr), 0);
	sim::failFileOp(sim::FileOp::Delete, 0);
	EXPECT_EQ(get(path + ".new")->substr(0, 8), std::string("\0WyvexJ0", 8));
	EXPECT_FALSE(exists(path));
	EXPECT_EQ(INISaveFile("x.ini", 4, nullptr), 1);
	INICloseFile();
	EXPECT_EQ(get(path), "Where=ProgramFiles\r\n");
	EXPECT_FALSE(exists(path + ".new"));
	std::filesystem::remove(root + path);

	// Nor is a file of someone else's of the journal's name touched; a
	// folder of that name cannot be read, so the place is not read either.
	put(path + ".new", "mine\r\n");
	EXPECT_EQ(INIOpenFile("x.ini", nullptr), INILOCATION_AtProgramFiles);
	INICloseFile();
	EXPECT_EQ(get(path + ".new"), "mine\r\n");
	std::filesystem::remove(root + path + ".new");
	makeDir(path + ".new/inside");
	EXPECT_EQ(INIOpenFile("x.ini", nullptr), INILOCATION_None);
	INICloseFile();
	EXPECT_TRUE(exists(path + ".new/inside"));
}

// The locate of a file that only INIOpenFile can finish (and so any reader
// that opens the plain name itself) counts the file alone, not its journal.
TEST_F(DiskTest, LocateCountsTheFileNotItsJournal)
{
	put("/ProgramFiles/Settings/f.dat", "settings\r\n");
	for (const std::string &journal : {std::string(), kJournalUnitNew}) {
		SCOPED_TRACE(journal.empty() ? "an empty journal" : "a whole journal");
		put("/ProgramFiles/f.dat.new", journal);
		HDD_TAP_PushDir();
		EXPECT_EQ(INILocateFile("f.dat", nullptr), INILOCATION_AtSettings);
		HDD_TAP_PopDir();
	}
}

// A save into a place other than the one the text came from first finishes
// that place's own cut-short save: the power cut at any call of the save
// leaves that place's file whole (the earlier save's text or the new one).
TEST_F(DiskTest, ASaveIntoAnotherPlaceFinishesItsPendingJournalFirst)
{
	const std::string settings = "/ProgramFiles/Settings/x.ini";
	auto prepare = [&] {
		put("/DataFiles/x.ini", kUnitOld);
		std::filesystem::remove(root + settings);
		put(settings + ".new", kJournalUnitPending);
		sim::reset(cfg);
		ASSERT_TRUE(HDD_ChangeDir("/DataFiles"));
	};
	auto save = [&] {
		ASSERT_EQ(INIOpenFile("x.ini", nullptr), INILOCATION_AtCurrentDir);
		INISetString("DefaultRule", "Europe");
		EXPECT_EQ(INISaveFile("x.ini", 4, nullptr), 1);
		INICloseFile();
	};
	prepare();
	int start = sim::fileCalls();
	save();
	int calls = sim::fileCalls() - start;
	EXPECT_EQ(get(settings), kTextUnitNew);
	for (int cut = 1; cut <= calls; cut++) {
		SCOPED_TRACE(testing::Message() << "power cut at call " << cut << " of " << calls);
		prepare();
		static std::jmp_buf back;
		sim::setPowerCut(
		        sim::fileCalls() + cut, [](void *) { std::longjmp(back, 1); }, nullptr);
		if (!setjmp(back))
			save();
		sim::reset(cfg);
		INIBuffer = nullptr; // the cut took the receiver's memory with it
		BufferSize = 0;
		TAPDirStackDepth = -1;
		HDD_TAP_PushDir();
		ASSERT_TRUE(HDD_ChangeDir("/ProgramFiles/Settings"));
		ASSERT_EQ(INIOpenFile("x.ini", nullptr), INILOCATION_AtCurrentDir);
		EXPECT_TRUE(text() == kTextUnitPending || text() == kTextUnitNew) << text();
		INICloseFile();
		HDD_TAP_PopDir();
	}
}

// One failing call at each place of an open and then a save of a file with
// lines of the owner's: the open fails or gives the whole file (never an
// empty buffer, which the save would write as the one key alone), and the
// save writes the file with the key changed or leaves it as it was.
TEST_F(DiskTest, OneFailingCallInAnOpenNeverGivesLessThanTheFile)
{
	const std::string path = "/ProgramFiles/Settings/x.ini";
	const std::string file = "; mine\r\nDefaultRule=Manual\r\nMyKey=42\r\n";
	const std::string edited = "; mine\r\nDefaultRule=Europe\r\nMyKey=42\r\n";
	int failures = 0;
	for (sim::FileOp op :
	     {sim::FileOp::Open, sim::FileOp::Read, sim::FileOp::Len, sim::FileOp::Exist}) {
		for (int n = 1;; n++) {
			SCOPED_TRACE(testing::Message() << "op " << int(op) << " call " << n);
			put(path, file);
			int calls = sim::fileOpCalls(op);
			sim::failFileOp(op, n);
			int opened = INIOpenFile("x.ini", nullptr);
			bool reached = sim::fileOpCalls(op) - calls >= n;
			sim::failFileOp(op, 0);
			if (opened != INILOCATION_None) {
				EXPECT_EQ(opened, INILOCATION_AtSettings);
				EXPECT_EQ(text(), file);
				INISetString("DefaultRule", "Europe");
				EXPECT_EQ(INISaveFile("x.ini", 4, nullptr), 1);
			}
			INICloseFile();
			EXPECT_TRUE(get(path) == file || get(path) == edited) << *get(path);
			EXPECT_EQ(sim::mem().liveBlocks, 0);
			if (!reached)
				break;
			failures++;
		}
	}
	EXPECT_GT(failures, 10);
}

// A save that cannot remove the old file leaves it as it was and takes its
// journal away at once; a file of someone else's in the journal's place
// survives every failing Exist of the save (creating a file empties it).
TEST_F(DiskTest, ASaveThatFailsLeavesNoJournalAndNoOneElsesFileIsEmptied)
{
	const std::string path = "/ProgramFiles/Settings/x.ini";
	put(path, kUnitOld);
	ASSERT_EQ(INIOpenFile("x.ini", nullptr), INILOCATION_AtSettings);
	INISetString("DefaultRule", "Europe");
	sim::failFileOp(sim::FileOp::Delete, 1);
	EXPECT_EQ(INISaveFile("x.ini", 4, nullptr), 0);
	sim::failFileOp(sim::FileOp::Delete, 0);
	EXPECT_EQ(get(path), kUnitOld);
	EXPECT_FALSE(exists(path + ".new"));
	expectOnlyLogLine(get("/ProgramFiles/Settings/Wyvex.log"),
	                  "INISaveFile: x.ini cannot be replaced; not saved");

	// A journal that cannot be made (a folder that takes no new file): the
	// log names the journal, not a replacement that never began.
	std::filesystem::remove(root + "/ProgramFiles/Settings/Wyvex.log");
	sim::failFileOp(sim::FileOp::Create, 1);
	EXPECT_EQ(INISaveFile("x.ini", 4, nullptr), 0);
	sim::failFileOp(sim::FileOp::Create, 0);
	EXPECT_EQ(get(path), kUnitOld);
	EXPECT_FALSE(exists(path + ".new"));
	expectOnlyLogLine(get("/ProgramFiles/Settings/Wyvex.log"),
	                  "INISaveFile: x.ini.new cannot be written; x.ini not saved");

	put(path + ".new", "someone's\r\n");
	for (int n = 1;; n++) {
		SCOPED_TRACE(testing::Message() << "Exist call " << n);
		int calls = sim::fileOpCalls(sim::FileOp::Exist);
		sim::failFileOp(sim::FileOp::Exist, n);
		EXPECT_EQ(INISaveFile("x.ini", 4, nullptr), 0);
		bool reached = sim::fileOpCalls(sim::FileOp::Exist) - calls >= n;
		sim::failFileOp(sim::FileOp::Exist, 0);
		EXPECT_EQ(get(path + ".new"), "someone's\r\n");
		EXPECT_EQ(get(path), kUnitOld);
		if (!reached)
			break;
	}
	INICloseFile();
}

// A NUL byte in a file: the text stops there, the log says where, and no
// save writes over the file (it would drop what follows). A file that is a
// journal of ours, renamed by hand, gives its text.
TEST_F(DiskTest, AFileWithANulIsNeverSavedOverAndARenamedJournalIsRead)
{
	const std::string path = "/ProgramFiles/Settings/x.ini";
	const std::string log = "/ProgramFiles/Settings/Wyvex.log";
	const struct {
		const char *name;
		std::string bytes;
		dword at;
	} cases[] = {
	        {"in a comment", std::string("; a\0b\r\nDefaultRule=Manual\r\n", 27), 3},
	        {"after the rules", std::string("DefaultRule=Manual\r\n\0tail", 26), 20},
	        {"the first byte", std::string("\0DefaultRule=Manual\r\n", 21), 0},
	        {"UTF-16", std::string("D\0e\0f\0", 6), 1},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		std::filesystem::remove(root + log);
		put(path, c.bytes);
		ASSERT_EQ(INIOpenFile("x.ini", nullptr), INILOCATION_AtSettings);
		std::string head = c.bytes.substr(0, c.at);
		if (head.empty() || (head.back() != '\n' && head.back() != '\r'))
			head += "\r\n";
		EXPECT_EQ(text(), head);
		INISetString("DefaultRule", "Europe");
		EXPECT_EQ(INISaveFile("x.ini", 4, nullptr), 0);
		INICloseFile();
		EXPECT_EQ(get(path), c.bytes);
		auto l = get(log);
		ASSERT_TRUE(l);
		EXPECT_NE(l->find("INIOpenFile: x.ini has a NUL byte at offset " +
		                  std::to_string(c.at) + "; not saved over"),
		          std::string::npos)
		        << *l;
		EXPECT_NE(l->find("INISaveFile: x.ini holds a NUL byte, and the text after it; not "
		                  "saved"),
		          std::string::npos)
		        << *l;
	}
	for (const std::string &journal : {kJournalUnitNew, kWholeJournalUnitNew,
	                                   kBuiltJournalUnitNew, kTrailerJournalUnitNew}) {
		put(path, journal);
		ASSERT_EQ(INIOpenFile("x.ini", nullptr), INILOCATION_AtSettings);
		EXPECT_EQ(text(), kTextUnitNew);
		INISetString("Other", "changed");
		EXPECT_EQ(INISaveFile("x.ini", 4, nullptr), 1);
		INICloseFile();
		EXPECT_EQ(get(path), "; rules\r\nDefaultRule=Europe\r\nOther=changed\r\n");
	}
}
