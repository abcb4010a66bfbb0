// Language string files: loading, fallback, escapes and the INI state of the
// caller.
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "fixture.h"
#include "lng_texts.inc"

namespace
{

struct LangTest : DiskTest {
	void language(int index)
	{
		LangUnloadStrings();
		INICloseFile();
		cfg.language = index;
		sim::reset(cfg);
		ASSERT_TRUE(HDD_ChangeDir("/DataFiles"));
	}
	static std::vector<std::string> loaded()
	{
		std::vector<std::string> out;
		for (dword i = 0; i < LangNrStrings; i++)
			out.push_back(LangGetString(i));
		return out;
	}
};

} // namespace

TEST_F(LangTest, FallbackDisabledLinesAndEscapes)
{
	const std::string file = "; texts\r\n"
	                         "en_000=Zero\r\nde_000=Null\r\n"
	                         "en_001=One\r\nde_001=\r\n"
	                         "en_002=Two\r\n"
	                         "de_003=Drei\r\n"
	                         "en_004=Four\r\n#de_004=Vier\r\n"
	                         "en_005=a\\nb\\rc\\x\\\\n\\\r\n";
	struct Case {
		int fallback;
		std::vector<std::string> expected;
	} cases[] = {
	        {0, {"Null", "One", "Two", "Drei", "Four", "a\nb\rc\\x\\\n\\"}},
	        {-1, {"Null", "", "", "Drei", "", ""}},
	};
	put("/ProgramFiles/Settings/t.lng", file);
	language(2);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.fallback);
		EXPECT_EQ(LangLoadStrings("t.lng", 6, c.fallback, "App"), INILOCATION_AtSettings);
		EXPECT_EQ(loaded(), c.expected);
	}
	EXPECT_STREQ(LangGetString(6), "");
	EXPECT_STREQ(LangGetStringDefault(6, "dflt"), "dflt");
	EXPECT_STREQ(LangGetStringDefault(1, "dflt"), "dflt"); // empty text
	EXPECT_STREQ(LangGetStringDefault(1, nullptr), "");
	EXPECT_STREQ(LangGetStringDefault(0, "dflt"), "Null");
}

TEST_F(LangTest, LongValuesAndLargeNumbers)
{
	std::string file = "en_000=" + std::string(250, 'a') + "\r\n";
	file += "en_001=" + std::string(199, 'b') + "\\n\r\n"; // 201 characters before escapes
	file += "en_1000=thousand\r\nen_999=last three\r\n";
	put("/DataFiles/t.lng", file);
	ASSERT_EQ(LangLoadStrings("t.lng", 1001, 0, nullptr), INILOCATION_AtCurrentDir);
	EXPECT_EQ(LangNrStrings, 1001u);
	EXPECT_EQ(std::string(LangGetString(0)), std::string(200, 'a'));
	EXPECT_EQ(std::string(LangGetString(1)), std::string(199, 'b') + "\\");
	EXPECT_STREQ(LangGetString(999), "last three");
	EXPECT_STREQ(LangGetString(1000), "thousand");
	EXPECT_STREQ(LangGetString(500), "");
}

// The loader keeps its texts back to back in one block of their size. A text
// that starts with the selector 0x10 holds its three selector bytes, so a bare
// 0x10 is kept with NULs for the other two: no reader of it runs on into the
// next text, nor past the block when it is the last (AddressSanitizer).
TEST_F(LangTest, BareSelectorShowsNothingOfTheNextText)
{
	put("/DataFiles/t.lng", "en_000=\x10\r\nen_001=Secr\xE9t\r\nen_002=\x10\r\n");
	ASSERT_EQ(LangLoadStrings("t.lng", 3, 0, nullptr), INILOCATION_AtCurrentDir);
	for (dword i : {0u, 2u}) {
		SCOPED_TRACE(i);
		const char *bare = LangGetString(i);
		ASSERT_EQ(std::string(bare, 3), std::string("\x10\x00\x00", 3));
		char out[64];
		EXPECT_EQ(StrToUTF8(bare, out, 9), 0);
		EXPECT_STREQ(out, "");
		int ansi = -1, utf = -1;
		GetStringEncoding(bare, &ansi, &utf);
		EXPECT_EQ(ansi, 0);
		EXPECT_EQ(stricstr(bare, "ecr"), nullptr);
		EXPECT_EQ(*SkipCharTableBytes(bare), 0);
		EXPECT_EQ(StrToUTF8Size(bare), 7u);
	}
	EXPECT_STREQ(LangGetString(1), "Secr\xE9t");
}

// The 200-byte cut never splits a UTF-8 character; bytes that start no
// valid character are characters of their own.
TEST_F(LangTest, LongValuesAreCutBetweenCharacters)
{
	const std::string a197(197, 'a'), a198(198, 'a'), a199(199, 'a'), a200(200, 'a');
	const struct {
		std::string value, loaded;
	} cases[] = {
	        {a199 + "\xC3\xA9z", a199},                           // é across the cut
	        {a198 + "\xE2\x82\xAC", a198},                        // € across the cut
	        {a197 + "\xE2\x82\xAC" + "z", a197 + "\xE2\x82\xAC"}, // € ends at the cut
	        {a197 + "\xF0\x9F\x98\x80", a197},                    // four bytes across it
	        {a200 + "\xC3\xA9", a200},
	        {a199 + "\xE9xyz", a199 + "\xE9"},          // a Latin-1 é
	        {a198 + "\x80\x80\x80", a198 + "\x80\x80"}, // stray continuations
	};
	std::string file;
	for (size_t i = 0; i < std::size(cases); i++)
		file += "en_00" + std::to_string(i) + "=" + cases[i].value + "\r\n";
	put("/DataFiles/t.lng", file);
	ASSERT_EQ(LangLoadStrings("t.lng", dword(std::size(cases)), 0, nullptr),
	          INILOCATION_AtCurrentDir);
	for (size_t i = 0; i < std::size(cases); i++)
		EXPECT_EQ(std::string(LangGetString(dword(i))), cases[i].loaded) << i;
}

// Each receiver language reads the texts of its own code.
TEST_F(LangTest, EachReceiverLanguageReadsItsOwnCode)
{
	const char *const codes[20] = {"en", "fr", "de", "it", "es", "ar", "el", "tr", "da", "sv",
	                               "no", "nl", "ru", "pl", "fa", "fi", "sk", "th", "cs", "bg"};
	std::string file;
	for (const char *code : codes)
		file += std::string(code) + "_000=" + code + "\r\n";
	put("/ProgramFiles/Settings/t.lng", file);
	for (int index = 0; index < 20; index++) {
		language(index);
		ASSERT_EQ(LangLoadStrings("t.lng", 1, -1, "App"), INILOCATION_AtSettings);
		EXPECT_STREQ(LangGetString(0), codes[index]) << index;
		EXPECT_STREQ(iso639_1(dword(index)), codes[index]);
	}
	EXPECT_EQ(iso639_1(20), nullptr);
}

TEST_F(LangTest, RefusedLoadsLeaveNothingLoaded)
{
	put("/DataFiles/t.lng", "en_000=Zero\r\n");
	struct Case {
		const char *name;
		int language;
		dword count;
		int fallback;
		const char *file;
	} cases[] = {
	        {"receiver language without a code", 25, 1, 0, "t.lng"},
	        {"receiver language 20", 20, 1, 0, "t.lng"},
	        {"fallback index 20", 0, 1, 20, "t.lng"},
	        {"a million strings", 0, 1000000, 0, "t.lng"},
	        {"no file anywhere", 0, 1, 0, "none.lng"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		language(c.language);
		// Strings loaded before are dropped by the refused load.
		if (iso639_1(dword(c.language)))
			ASSERT_EQ(LangLoadStrings("t.lng", 1, 0, nullptr),
			          INILOCATION_AtCurrentDir);
		EXPECT_EQ(LangLoadStrings(c.file, c.count, c.fallback, nullptr), 0);
		EXPECT_EQ(LangNrStrings, 0u);
		EXPECT_EQ(LangStrings, nullptr);
		EXPECT_EQ(LangStringPtr, nullptr);
		EXPECT_STREQ(LangGetString(0), "");
		EXPECT_STREQ(LangGetStringDefault(0, "Default"), "Default");
		EXPECT_EQ(sim::mem().liveBlocks, 0);
		EXPECT_EQ(sim::currentDir(), "/DataFiles");
	}
}

// A load that finds the file but no memory for its texts leaves the built-in
// texts on screen and says why in the log; a file that cannot be read says
// so too, with the call that failed.
TEST_F(LangTest, ALoadThatFindsTheFileButCannotUseItIsLogged)
{
	put("/DataFiles/t.lng", "en_000=Zero\r\nen_001=One\r\n");
	const struct {
		const char *name;
		std::optional<sim::FileOp> op; // empty: an allocation
		int nth;
		const char *line;
	} cases[] = {
	        {"no memory for the offsets", std::nullopt, 2,
	         "LangLoadStrings: no memory for the texts of t.lng"},
	        {"no memory for the texts", std::nullopt, 3,
	         "LangLoadStrings: no memory for the texts of t.lng"},
	        {"the file's read", sim::FileOp::Read, 1,
	         "INIOpenFile: t.lng cannot be read (TAP_Hdd_Fread failed)"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		language(0);
		std::filesystem::remove(root + "/ProgramFiles/Settings/Wyvex.log");
		if (c.op)
			sim::failFileOp(*c.op, c.nth);
		else
			sim::failAlloc(c.nth);
		EXPECT_EQ(LangLoadStrings("t.lng", 2, 0, nullptr), 0);
		sim::failAlloc(0);
		if (c.op)
			sim::failFileOp(*c.op, 0);
		EXPECT_STREQ(LangGetStringDefault(0, "Default"), "Default");
		auto log = get("/ProgramFiles/Settings/Wyvex.log");
		ASSERT_TRUE(log);
		EXPECT_NE(log->find(c.line), std::string::npos) << *log;
		EXPECT_EQ(sim::mem().liveBlocks, 0);
	}
}

// The loader borrows the one INI state: a caller's open file must be the same
// afterwards, whether the load worked, found nothing, or ran out of memory at
// any of its allocations.
TEST_F(LangTest, CallersOpenFileSurvivesEveryOutcome)
{
	put("/ProgramFiles/Settings/App/t.lng", "en_000=Zero\r\nen_001=One\r\n");
	put("/DataFiles/caller.ini", "Mine=yes\r\n");
	for (int failAt = 0;; failAt++) {
		SCOPED_TRACE(failAt);
		ASSERT_EQ(INIOpenFile("caller.ini", nullptr), INILOCATION_AtCurrentDir);
		char *buffer = INIBuffer;
		dword size = BufferSize;
		long blocks = sim::mem().liveBlocks;
		long calls = sim::mem().allocCalls;

		sim::failAlloc(failAt);
		int r = LangLoadStrings("t.lng", 2, 0, "App");
		bool reached = failAt > 0 && sim::mem().allocCalls - calls >= failAt;
		sim::failAlloc(0);

		EXPECT_EQ(INIBuffer, buffer);
		EXPECT_EQ(BufferSize, size);
		EXPECT_EQ(value("Mine"), "yes");
		EXPECT_EQ(sim::currentDir(), "/DataFiles");
		if (failAt && reached) {
			EXPECT_EQ(r, 0);
			EXPECT_EQ(LangNrStrings, 0u);
			EXPECT_EQ(LangStrings, nullptr);
			EXPECT_EQ(LangStringPtr, nullptr);
			EXPECT_EQ(sim::mem().liveBlocks, blocks);
		} else {
			EXPECT_EQ(r, INILOCATION_AtAppName);
			EXPECT_EQ(loaded(), (std::vector<std::string>{"Zero", "One"}));
			EXPECT_EQ(sim::mem().liveBlocks, blocks + 2);
		}
		LangUnloadStrings();
		EXPECT_EQ(sim::mem().liveBlocks, blocks);
		INICloseFile();
		if (failAt && !reached)
			break;
	}
	// Without a language file the caller's file survives too.
	ASSERT_EQ(INIOpenFile("caller.ini", nullptr), INILOCATION_AtCurrentDir);
	EXPECT_EQ(LangLoadStrings("none.lng", 2, 0, "App"), 0);
	EXPECT_EQ(value("Mine"), "yes");
}

// The shipped language file, as Python reads it, is what the loader loads for
// each of its languages; every text English has is there, and the names and
// the date's marks fit their 31-byte slots.
TEST_F(LangTest, ShippedLanguageFileLoadsEveryLanguage)
{
	std::ifstream in(std::string(TEST_DATA_DIR) + "/Chronavel.lng", std::ios::binary);
	std::stringstream bytes;
	bytes << in.rdbuf();
	put("/ProgramFiles/Settings/Chronavel.lng", bytes.str());
	auto englishHas = [](int id) {
		for (const LngText &e : kLngTexts)
			if (e.language == 0 && e.id == id)
				return e.text[0] != '\0';
		return false;
	};
	int current = -1;
	for (const LngText &t : kLngTexts) {
		if (t.language != current) {
			current = t.language;
			language(current);
			ASSERT_EQ(LangLoadStrings("Chronavel.lng", kLngCount, 0, "Chronavel"),
			          INILOCATION_AtSettings);
		}
		SCOPED_TRACE(testing::Message() << "language " << t.language << " id " << t.id);
		EXPECT_STREQ(LangGetString(t.id), t.text);
		if (englishHas(t.id))
			EXPECT_NE(t.text[0], '\0');
		if ((t.id >= 1 && t.id <= 27) || (t.id >= 48 && t.id <= 62))
			EXPECT_LE(std::strlen(t.text), 31u);
	}
}
