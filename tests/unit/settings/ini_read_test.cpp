// Reading settings: the file search, opening, and key lookup.
#include <cstring>
#include <string>

#include "fixture.h"

namespace
{

// Each row is one complete file and one lookup in it. LookupFollowsTheFileSyntax writes the file
// to /DataFiles/t.ini, opens it with INIOpenFile and compares the text that value() gets from
// INIGetString. A null key stands for the overlong key that the test builds itself.
struct LookupCase {
	const char *name;
	std::string file;
	const char *key;
	// Counts characters without the ending NUL: value() supplies max + 1 bytes, so a maximum of 4
	// on "abcdefghij" must give the four characters "abcd" and still have room for the NUL.
	dword max;
	const char *expected; // "<default>" when the default must come back
};

// The first match that is not disabled decides, even if its value is empty or it lies inside other
// text. The row with a NUL passes the length to std::string, because a string built from the bare
// literal would end at the NUL and the row would no longer test it.
const LookupCase kLookups[] = {
        {"hash directly before the key disables it",
         "#DefaultRule=Europe\r\nDefaultRule=Manual\r\n", "DefaultRule", 63, "Manual"},
        {"semicolon directly before the key disables it",
         ";DefaultRule=Europe\r\nDefaultRule=Manual\r\n", "DefaultRule", 63, "Manual"},
        {"a blank after the hash does not disable",
         "# DefaultRule=Europe\r\nDefaultRule=Manual\r\n", "DefaultRule", 63, "Europe"},
        {"every disabled copy is skipped", "#K=1\r\n;K=2\r\n#K=3\r\nK=4\r\n", "K", 63, "4"},
        {"only disabled copies", "#K=1\r\n;K=2\r\n", "K", 63, "<default>"},
        {"key at the very start of the file", "K=first\r\n", "K", 63, "first"},
        {"keys ignore ASCII case", "dEfAuLtRuLe=Europe\r\n", "DefaultRule", 63, "Europe"},
        {"a key matches inside a longer key", "DefaultRule=Europe\r\nRule=Other\r\n", "Rule", 63,
         "Europe"},
        {"a key matches inside another value", "A=x DefaultRule=inner\r\nDefaultRule=outer\r\n",
         "DefaultRule", 63, "inner"},
        {"empty value reads as missing, the later line is not looked at",
         "DefaultRule=\r\nDefaultRule=Europe\r\n", "DefaultRule", 63, "<default>"},
        {"blank before the equals sign", "DefaultRule =Europe\r\n", "DefaultRule", 63, "<default>"},
        {"blanks in the value stay", "K= a b \r\n", "K", 63, " a b "},
        {"hash and semicolon inside a value stay", "K=a#b;c\r\n", "K", 63, "a#b;c"},
        {"sections are plain text", "[One]\r\nK=1\r\n[Two]\r\nK=2\r\n", "K", 63, "1"},
        {"LF line ends", "A=1\nB=2\nC=3\n", "B", 63, "2"},
        {"CR line ends", "A=1\rB=2\rC=3\r", "B", 63, "2"},
        {"last line without a line end", "A=1\r\nB=last", "B", 63, "last"},
        {"text after a NUL is ignored", std::string("A=1\r\n\0B=2\r\n", 12), "B", 63, "<default>"},
        {"value longer than the maximum is cut to the maximum", "K=abcdefghij\r\n", "K", 4, "abcd"},
        {"value of exactly the maximum", "K=abcd\r\n", "K", 4, "abcd"},
        {"maximum of one character", "K=abcd\r\n", "K", 1, "a"},
        {"a key that holds a line end", "xK\rL=v\r\n", "K\rL", 63, "v"},
        {"key cut to 78 characters", std::string(78, 'k') + "=cut\r\n", nullptr, 63, "cut"},
};

} // namespace

TEST_F(DiskTest, LookupFollowsTheFileSyntax)
{
	// Has 85 characters, while the key in the file has 78. The row finds "cut" only if the lookup
	// drops everything past character 78; a lookup by the full key would give the default.
	const std::string longKey = std::string(78, 'k') + "IGNORED";
	for (const LookupCase &c : kLookups) {
		SCOPED_TRACE(c.name);
		put("/DataFiles/t.ini", c.file);
		ASSERT_EQ(INIOpenFile("t.ini", nullptr), INILOCATION_AtCurrentDir);
		EXPECT_EQ(value(c.key ? c.key : longKey.c_str(), c.max), c.expected);
		INICloseFile();
	}
}

// A found value may fill all of the maximum, but a default gets one character less: with a maximum
// of 4, "abcd" in a file comes back whole, while the default "wxyz12" becomes "wxy". With a
// maximum of 1 nothing but the NUL is left. Giving the default still counts as success, since
// value() expects a return of 1.
TEST_F(DiskTest, DefaultIsCutOneShortOfTheMaximum)
{
	put("/DataFiles/t.ini", "Other=1\r\n");
	ASSERT_EQ(INIOpenFile("t.ini", nullptr), INILOCATION_AtCurrentDir);
	EXPECT_EQ(value("K", 4, "wxyz12"), "wxy");
	EXPECT_EQ(value("K", 6, "ab"), "ab");
	EXPECT_EQ(value("K", 1, "ab"), "");

	// Refusals leave the destination as it was.
	char out[8] = "keep";
	EXPECT_EQ(INIGetString("K", out, "d", 0), 0);
	EXPECT_EQ(INIGetString(nullptr, out, "d", 4), 0);
	EXPECT_EQ(INIGetString("K", out, nullptr, 4), 0);
	EXPECT_EQ(INIGetString("K", nullptr, "d", 4), 0);
	EXPECT_STREQ(out, "keep");
}

TEST_F(DiskTest, NothingOpenGivesDefaults)
{
	EXPECT_EQ(value("K", 10, "dflt"), "dflt");
	// Both pointers start as non-null so that the checks prove the call sets them to null, rather
	// than leaving them untouched.
	char *start = reinterpret_cast<char *>(1), *end = reinterpret_cast<char *>(1);
	INIFindStartEnd("K=", &start, &end, 10);
	EXPECT_EQ(start, nullptr);
	EXPECT_EQ(end, nullptr);
}

TEST_F(DiskTest, FindStartEndLimitsTheValue)
{
	// The semicolon disables the first K although it is not at the start of its line: what counts
	// is the character directly before the key.
	put("/DataFiles/t.ini", "xx;K=skip\r\nK=value\r\nL=novalue");
	ASSERT_EQ(INIOpenFile("t.ini", nullptr), INILOCATION_AtCurrentDir);
	char *start, *end;
	INIFindStartEnd("K=", &start, &end, 1000);
	ASSERT_NE(start, nullptr);
	// The end pointer is on the last character of the value, not one past it, hence the + 1. The
	// range starts at the key, not at the value.
	EXPECT_EQ(std::string(start, end + 1), "K=value");
	INIFindStartEnd("K=", &start, &end, 4);
	// The limit counts the key and the equals sign too: 4 covers "K=" and two characters of the
	// value.
	EXPECT_EQ(std::string(start, end + 1), "K=va");
	// A limit near 4 GiB must not wrap the end below the start.
	INIFindStartEnd("K=", &start, &end, 0xFFFFFFFFu);
	EXPECT_EQ(std::string(start, end + 1), "K=value");
	// Only the value's own bytes are written, whatever the maximum says.
	char out[16];
	// Adding the two characters of "K=" to 0xFFFFFFFE gives 0 in 32 bits, so a limit made by plain
	// addition would leave no room for the value.
	EXPECT_EQ(INIGetString("K", out, "d", 0xFFFFFFFEu), 1);
	EXPECT_STREQ(out, "value");
	EXPECT_EQ(INIGetString("nothere", out, "d", 0xFFFFFFFFu), 1);
	EXPECT_STREQ(out, "d");
	INIFindStartEnd("nothere=", &start, &end, 10);
	EXPECT_EQ(start, nullptr);
	EXPECT_EQ(end, nullptr);
}

// The expected sizes are the file length rounded down to a multiple of 512, plus 1024: 511 gives
// 1024, 512 gives 1536 and 1024 gives 2048. A CR LF is added unless the text already ends in CR or
// LF, so an empty text becomes a bare line end.
TEST_F(DiskTest, OpenSizesTheBlockAndEndsTheText)
{
	struct Case {
		std::string file;
		dword size;
		std::string text;
	} cases[] = {
	        {"", 1024, "\r\n"},
	        {std::string("\0A=1\r\n", 6), 1024, "\r\n"},
	        {"A=1", 1024, "A=1\r\n"},
	        {"A=1\n", 1024, "A=1\n"},
	        {"A=1\r", 1024, "A=1\r"},
	        {std::string(511, 'x'), 1024, std::string(511, 'x') + "\r\n"},
	        {std::string(512, 'x'), 1536, std::string(512, 'x') + "\r\n"},
	        {std::string(1023, 'x') + "\n", 2048, std::string(1023, 'x') + "\n"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.file.size());
		put("/DataFiles/t.ini", c.file);
		ASSERT_EQ(INIOpenFile("t.ini", nullptr), INILOCATION_AtCurrentDir);
		EXPECT_EQ(BufferSize, c.size);
		EXPECT_EQ(text(), c.text);
		INICloseFile();
		EXPECT_EQ(INIBuffer, nullptr);
		EXPECT_EQ(BufferSize, 0u);
	}
	EXPECT_EQ(sim::mem().liveBlocks, 0);
	EXPECT_EQ(sim::openFiles(), 0);
	INICloseFile(); // closing twice does nothing
}

TEST_F(DiskTest, OpenOfAMissingFileGivesAnEmptyBuffer)
{
	ASSERT_EQ(INIOpenFile("missing.ini", "App"), INILOCATION_NewFile);
	EXPECT_EQ(BufferSize, 512u);
	// Compares by length, so that a stray byte behind the first NUL shows. Unlike an existing
	// empty file, a missing one gets no CR LF and a block of 512 bytes instead of 1024.
	EXPECT_EQ(std::string(INIBuffer, 512), std::string(512, '\0'));
	EXPECT_EQ(sim::currentDir(), "/DataFiles");
}

TEST_F(DiskTest, OpenFailuresGiveZero)
{
	put("/DataFiles/t.ini", "A=1\r\nB=2\r\n");
	// The file's own open and read are the last of their kind in an open
	// (a look for a journal beside it comes first).
	auto lastCall = [](sim::FileOp op) {
		// Rehearses an undisturbed open and counts its calls of this kind. The difference is the
		// number of the last one, so the test needs no fixed count of the calls that come before
		// it.
		int before = sim::fileOpCalls(op);
		EXPECT_EQ(INIOpenFile("t.ini", nullptr), INILOCATION_AtCurrentDir);
		INICloseFile();
		return sim::fileOpCalls(op) - before;
	};

	// The argument is evaluated first, so the rehearsal has finished before the failure is armed.
	sim::failFileOp(sim::FileOp::Open, lastCall(sim::FileOp::Open));
	EXPECT_EQ(INIOpenFile("t.ini", nullptr), INILOCATION_None);
	EXPECT_EQ(INIBuffer, nullptr);
	INICloseFile();

	// A failed read must not pass for an empty file: a caller would write
	// the file back without its lines.
	sim::failFileOp(sim::FileOp::Read, lastCall(sim::FileOp::Read));
	EXPECT_EQ(INIOpenFile("t.ini", nullptr), INILOCATION_None);
	INICloseFile();

	sim::failAlloc(1);
	EXPECT_EQ(INIOpenFile("t.ini", nullptr), INILOCATION_None);
	EXPECT_EQ(INIBuffer, nullptr);
	INICloseFile();

	// A missing file needs a block too, so without memory the open must report failure and not a
	// new file.
	sim::failAlloc(1);
	EXPECT_EQ(INIOpenFile("missing.ini", nullptr), INILOCATION_None);
	INICloseFile();

	EXPECT_EQ(sim::currentDir(), "/DataFiles");
	EXPECT_EQ(sim::openFiles(), 0);
	EXPECT_EQ(sim::mem().liveBlocks, 0);
}

namespace
{

// Where copies of the file lie for one search, and what the search gives.
struct SearchCase {
	const char *name;
	bool current, app, settings, programFiles;
	const char *appName;
	// The result of INILocateFile. Where it is 0, INIOpenFile gives 1 instead, because it still
	// opens an empty buffer for a new file.
	int code;
	// INILocateFile leaves the current folder at the place where it found the file, and where it
	// was if it found none.
	const char *dirAfterLocate;
	const char *from; // which copy INIOpenFile reads
};

// When several copies exist, the lowest code wins, from 2 for the current folder to 5 for
// /ProgramFiles. The row with the absolute name points at a folder that does hold a copy, so its 0
// shows that the name was refused and not that the file was missing.
const SearchCase kSearches[] = {
        {"nowhere", false, false, false, false, "App", 0, "/DataFiles", nullptr},
        {"ProgramFiles only", false, false, false, true, "App", 5, "/ProgramFiles", "pf"},
        {"Settings over ProgramFiles", false, false, true, true, "App", 4, "/ProgramFiles/Settings",
         "settings"},
        {"application folder over both", false, true, true, true, "App", 3,
         "/ProgramFiles/Settings/App", "app"},
        {"current folder over everything", true, true, true, true, "App", 2, "/DataFiles",
         "current"},
        {"application folder only", false, true, false, false, "App", 3,
         "/ProgramFiles/Settings/App", "app"},
        {"no application name keeps its folder out", false, true, false, false, nullptr, 0,
         "/DataFiles", nullptr},
        {"empty application name keeps its folder out", false, true, true, false, "", 4,
         "/ProgramFiles/Settings", "settings"},
        {"an absolute application name is not probed", false, true, false, false,
         "/ProgramFiles/Settings/App", 0, "/DataFiles", nullptr},
        {"a missing application folder", false, false, false, true, "Nope", 5, "/ProgramFiles",
         "pf"},
};

} // namespace

TEST_F(DiskTest, SearchOrderOverTheFourPlaces)
{
	// The folder exists in every row, so rows without a copy in it also show that the search goes
	// on past an application folder that lacks the file.
	makeDir("/ProgramFiles/Settings/App");
	for (const SearchCase &c : kSearches) {
		SCOPED_TRACE(c.name);
		for (const char *p : {"/DataFiles/f.ini", "/ProgramFiles/Settings/App/f.ini",
		                      "/ProgramFiles/Settings/f.ini", "/ProgramFiles/f.ini"})
			std::filesystem::remove(root + p);
		if (c.current)
			put("/DataFiles/f.ini", "Where=current\r\n");
		if (c.app)
			put("/ProgramFiles/Settings/App/f.ini", "Where=app\r\n");
		if (c.settings)
			put("/ProgramFiles/Settings/f.ini", "Where=settings\r\n");
		if (c.programFiles)
			put("/ProgramFiles/f.ini", "Where=pf\r\n");

		ASSERT_TRUE(HDD_ChangeDir("/DataFiles"));
		EXPECT_EQ(INILocateFile("f.ini", c.appName), c.code);
		EXPECT_EQ(sim::currentDir(), c.dirAfterLocate);

		// The locate may have moved to the folder of the copy. An open started from there would
		// find that copy in the current folder and return 2 instead of the row's code.
		ASSERT_TRUE(HDD_ChangeDir("/DataFiles"));
		EXPECT_EQ(INIOpenFile("f.ini", c.appName), c.code ? c.code : 1);
		EXPECT_EQ(sim::currentDir(), "/DataFiles");
		EXPECT_EQ(value("Where"), c.from ? c.from : "<default>");
		INICloseFile();
	}
	EXPECT_EQ(INILocateFile(nullptr, "App"), 0);
}

TEST_F(DiskTest, SearchWithoutProgramFilesStaysPut)
{
	// With the fixed folders gone, the search has nowhere to change to, and must still end in the
	// folder it started from.
	std::filesystem::remove_all(root + "/ProgramFiles");
	EXPECT_EQ(INILocateFile("f.ini", "App"), 0);
	EXPECT_EQ(sim::currentDir(), "/DataFiles");
}
