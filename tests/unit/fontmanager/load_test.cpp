// Loading UFNT files, the glyph cache and releasing a font: a missing file
// is announced on screen, damaged or hostile files are refused whole, glyph
// bitmaps are read once on demand.
#include <algorithm>
#include <cstring>

#include "fontfixture.h"

extern "C" const char __tap_program_name__[64];

namespace
{

using fonttest::FontTest;
using fonttest::glyph;
using fonttest::put16;
using fonttest::put32;
using fonttest::solid;
using fonttest::ufnt;

bool contains(const std::vector<std::string> &lines, const std::string &text)
{
	return std::find(lines.begin(), lines.end(), text) != lines.end();
}

TEST_F(FontTest, MissingFileIsAnnouncedAndLeavesNothing)
{
	ASSERT_EQ(HDD_ChangeDir("/ProgramFiles"), 1);
	font.glyphCount = 7;
	EXPECT_EQ(FMUC_LoadFontFile("nofont.ufnt", &font), 0);
	EXPECT_TRUE(isZero(font));
	EXPECT_EQ(sim::currentDir(), "/ProgramFiles");
	EXPECT_EQ(logMessages(),
	          std::vector<std::string>{"FontManager UC: failed to load nofont.ufnt (looked in "
	                                   "/ProgramFiles/Settings/Fonts)"});
	bool echoed = false;
	for (const std::string &line : sim::console())
		echoed |= line.find("WYVEX - FontManager UC: failed to load nofont.ufnt (looked in "
		                    "/ProgramFiles/Settings/Fonts)") != std::string::npos;
	EXPECT_TRUE(echoed);

	// The message window: the program's name, the text, the advice, shown
	// for 300 ticks and gone again.
	std::vector<std::string> texts;
	for (const sim::PutSCall &c : sim::putSCalls())
		texts.push_back(c.text);
	EXPECT_EQ(texts,
	          (std::vector<std::string>{__tap_program_name__, "failed to load nofont.ufnt",
	                                    "Please install the font"}));
	EXPECT_EQ(sim::delayedTicks(), 300);
	EXPECT_TRUE(sim::regions().empty());
	EXPECT_EQ(wyv_rgn, 0u);
}

// The message text has 120 bytes; a long name is cut to fit them.
TEST_F(FontTest, LongMissingNameIsCut)
{
	std::string name(300, 'n');
	EXPECT_EQ(FMUC_LoadFontFile(name.c_str(), &font), 0);
	std::string text = "failed to load " + std::string(119 - 15, 'n');
	ASSERT_EQ(sim::putSCalls().size(), 3u);
	EXPECT_EQ(sim::putSCalls()[1].text, text);
	EXPECT_EQ(logMessages(),
	          std::vector<std::string>{"FontManager UC: " + text +
	                                   " (looked in /ProgramFiles/Settings/Fonts)"});
}

TEST_F(FontTest, NoNameOrRecordDoesNothing)
{
	EXPECT_EQ(FMUC_LoadFontFile(nullptr, &font), 0);
	EXPECT_EQ(FMUC_LoadFontFile("", &font), 0);
	EXPECT_EQ(FMUC_LoadFontFile("test.ufnt", nullptr), 0);
	EXPECT_EQ(sim::fileOpCalls(sim::FileOp::Exist), 0);
	EXPECT_TRUE(logFile().empty());
}

std::string header(uint32_t count)
{
	std::string s = "UFNT";
	put32(s, count);
	return s;
}

std::string entry(uint32_t codePoint, uint32_t offset, uint32_t w, uint32_t h)
{
	std::string s;
	put32(s, codePoint);
	put32(s, offset);
	put16(s, w);
	put16(s, h);
	return s;
}

// Files from users: anything whose table or bitmaps would reach beyond the
// file is refused before memory is filled from it, with one log line, the
// file closed and nothing kept. The table's bitmaps are checked when it is
// read, at the font's first lookup.
TEST_F(FontTest, DamagedFilesAreRefused)
{
	const std::string good = ufnt({solid('A', 4, 5), solid('B', 3, 5)});
	std::string cutBitmap = good.substr(0, good.size() - 1);
	std::string pastEnd = header(1) + entry('A', 21, 1, 1);
	std::string bitmapTooBig = header(1) + entry('A', 20, 2, 1) + "x";
	std::string wrapsAround = header(1) + entry('A', 0xFFFFFFF0u, 0x20, 1) + "x";
	std::string secondBad = header(2) + entry('A', 32, 1, 1) + entry(0x416, 33, 9, 9) + "x";
	struct Case {
		const char *what;
		std::string bytes, log;
		bool atLookup = false;
	} cases[] = {
	        {"bad magic", "UFNX" + good.substr(4), "'bad.ufnt' has invalid header"},
	        {"shorter than the magic", "UF", "'bad.ufnt' has invalid header"},
	        {"no glyph count", "UFNT", "'bad.ufnt' is too short for its 0 glyphs"},
	        {"table cut", header(3) + entry('A', 44, 1, 1),
	         "'bad.ufnt' is too short for its 3 glyphs"},
	        // 12 x 0x15555556 wraps around to 8 in 32 bits.
	        {"count overflows", header(0x15555556) + entry('A', 20, 0, 0),
	         "'bad.ufnt' is too short for its 357913942 glyphs"},
	        {"count of all ones", header(0xFFFFFFFF) + entry('A', 20, 0, 0),
	         "'bad.ufnt' is too short for its 4294967295 glyphs"},
	        {"last bitmap cut", cutBitmap, "glyph 42 of 'bad.ufnt' lies outside the file",
	         true},
	        {"offset past the end", pastEnd, "glyph 41 of 'bad.ufnt' lies outside the file",
	         true},
	        {"bitmap past the end", bitmapTooBig,
	         "glyph 41 of 'bad.ufnt' lies outside the file", true},
	        {"offset + size wraps", wrapsAround, "glyph 41 of 'bad.ufnt' lies outside the file",
	         true},
	        {"second entry bad", secondBad, "glyph 416 of 'bad.ufnt' lies outside the file",
	         true},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		sim::reset(cfg);
		std::filesystem::remove(root + "/ProgramFiles/Settings/Wyvex.log");
		install("bad.ufnt", c.bytes);
		EXPECT_EQ(FMUC_LoadFontFile("bad.ufnt", &font), int(c.atLookup));
		if (c.atLookup) {
			EXPECT_TRUE(logFile().empty());
			EXPECT_EQ(FMUC_GetGlyphData(&font, "A", nullptr), nullptr);
			EXPECT_EQ(FMUC_GetStringWidth("A", &font), 0u);
		}
		EXPECT_TRUE(isZero(font));
		EXPECT_EQ(sim::openFiles(), 0);
		EXPECT_EQ(sim::mem().liveBlocks, 0);
		EXPECT_EQ(logMessages(), std::vector<std::string>{"FontManager UC: " + c.log});
		EXPECT_TRUE(sim::putSCalls().empty());
	}
}

// Whatever the load's outcome, the caller is back in its own folder. A load
// takes no memory: the tables wait for the first lookup.
TEST_F(FontTest, EveryLoadLeavesTheCallersFolder)
{
	install("good.ufnt", ufnt(fonttest::boxGlyphs()));
	install("bad.ufnt", "UFNX");
	const struct {
		const char *name;
		int allocFails, loaded;
	} cases[] = {
	        {"good.ufnt", 0, 1}, {"bad.ufnt", 0, 0}, {"none.ufnt", 0, 0}, {"good.ufnt", 1, 1}};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.name << ", allocation " << c.allocFails);
		ASSERT_EQ(HDD_ChangeDir("/ProgramFiles/Settings"), 1);
		sim::failAlloc(c.allocFails);
		EXPECT_EQ(FMUC_LoadFontFile(c.name, &font), c.loaded);
		sim::failAlloc(0);
		EXPECT_EQ(sim::currentDir(), "/ProgramFiles/Settings");
		EXPECT_EQ(TAPDirStackDepth, -1);
		FMUC_FreeFontFile(&font);
	}
}

// Bitmaps that end exactly at the end of the file, and empty ones there,
// are inside it.
TEST_F(FontTest, BitmapsUpToTheLastByteLoad)
{
	install("edge.ufnt", header(2) + entry('A', 32, 2, 1) + entry('B', 34, 0, 0) + "\x11\x22");
	ASSERT_EQ(FMUC_LoadFontFile("edge.ufnt", &font), 1);
	byte n = 0;
	GlyphCacheEntry *a = FMUC_GetGlyphData(&font, "A", &n);
	ASSERT_NE(a, nullptr);
	EXPECT_EQ(a->bitmap[0], 0x11);
	EXPECT_EQ(a->bitmap[1], 0x22);
	EXPECT_TRUE(logFile().empty());
}

TEST_F(FontTest, LoadedRecordAndItsRelease)
{
	long blocks = sim::mem().liveBlocks;
	loadFont(fonttest::boxGlyphs());
	EXPECT_NE(font.fileHandle, nullptr);
	EXPECT_EQ(font.glyphCount, 11u);
	EXPECT_EQ(font.fontDefs, nullptr);
	EXPECT_EQ(font.glyphCache, nullptr);
	EXPECT_EQ(sim::mem().liveBlocks, blocks);
	EXPECT_EQ(sim::openFiles(), 1);
	FMUC_GetStringWidth("AB.", &font);
	ASSERT_NE(font.fontDefs, nullptr);
	EXPECT_EQ(font.fontDefs[1].codePoint, dword('B'));
	EXPECT_EQ(font.fontDefs[1].width, 3);
	EXPECT_EQ(font.cachedGlyphCount, 3u);
	EXPECT_NE(font.glyphCache, nullptr);
	FMUC_FreeFontFile(&font);
	EXPECT_TRUE(isZero(font));
	EXPECT_EQ(sim::openFiles(), 0);
	EXPECT_EQ(sim::mem().liveBlocks, blocks);
	EXPECT_EQ(sim::mem().badFrees, 0);
}

// Loading clears the record first: what it held before is not looked at.
TEST_F(FontTest, LoadingClearsTheRecord)
{
	install("test.ufnt", ufnt({solid('A', 4, 5)}));
	font.cachedGlyphCount = 99;
	font.glyphCache = (GlyphCacheEntry *)1;
	ASSERT_EQ(FMUC_LoadFontFile("test.ufnt", &font), 1);
	EXPECT_EQ(font.cachedGlyphCount, 0u);
	EXPECT_NE(FMUC_GetGlyphData(&font, "A", nullptr), nullptr);
}

TEST_F(FontTest, FreeingAZeroRecordOnlyClearsIt)
{
	FontRecord zero{};
	sim::MemStats mem = sim::mem();
	int closes = sim::fileOpCalls(sim::FileOp::Close);
	FMUC_FreeFontFile(&zero);
	FMUC_FreeFontFile(nullptr);
	EXPECT_TRUE(isZero(zero));
	EXPECT_EQ(sim::mem().allocCalls, mem.allocCalls);
	EXPECT_EQ(sim::mem().liveBlocks, mem.liveBlocks);
	EXPECT_EQ(sim::fileOpCalls(sim::FileOp::Close), closes);
}

// A font that failed to load is drawn as nothing, quietly: the menu repaints
// its texts on every key.
TEST_F(FontTest, ZeroRecordHasNoGlyphsAndLogsNothing)
{
	FontRecord zero{};
	byte n = 77;
	EXPECT_EQ(FMUC_GetGlyphData(&zero, "\xC3\xA9x", &n), nullptr);
	EXPECT_EQ(n, 2);
	EXPECT_EQ(FMUC_GetStringWidth("abc", &zero), 0u);
	EXPECT_TRUE(logMessages().empty());
}

TEST_F(FontTest, GlyphIsReadOnceThenCached)
{
	loadFont(fonttest::boxGlyphs());
	ASSERT_EQ(FMUC_ReadFontTables(&font, "test.ufnt"), 1);
	int reads = sim::fileOpCalls(sim::FileOp::Read);
	int seeks = sim::fileOpCalls(sim::FileOp::Seek);
	byte n = 0;
	GlyphCacheEntry *e = FMUC_GetGlyphData(&font, "e", &n);
	ASSERT_NE(e, nullptr);
	EXPECT_EQ(n, 1);
	EXPECT_EQ(e->codePoint, dword('e'));
	EXPECT_EQ(e->width, 4);
	EXPECT_EQ(e->height, 5);
	EXPECT_EQ(std::vector<uint8_t>(e->bitmap, e->bitmap + 20),
	          fonttest::boxGlyphs()[4].coverage);
	EXPECT_EQ(sim::fileOpCalls(sim::FileOp::Read), reads + 1);
	EXPECT_EQ(sim::fileOpCalls(sim::FileOp::Seek), seeks + 1);

	// Other glyphs in between move the file position; the cache is not
	// disturbed by it.
	GlyphCacheEntry *b = FMUC_GetGlyphData(&font, "B", nullptr);
	EXPECT_EQ(FMUC_GetGlyphData(&font, "e", nullptr), e);
	EXPECT_EQ(FMUC_GetGlyphData(&font, "B", nullptr), b);
	EXPECT_EQ(sim::fileOpCalls(sim::FileOp::Read), reads + 2);
	EXPECT_EQ(font.cachedGlyphCount, 2u);
	EXPECT_EQ(font.glyphCache[0].codePoint, dword('e'));
	EXPECT_EQ(font.glyphCache[1].codePoint, dword('B'));
	EXPECT_EQ(std::vector<uint8_t>(b->bitmap, b->bitmap + 15), std::vector<uint8_t>(15, 255));
}

// Lookups remember where a glyph sits in its font's cache. Fonts with the same
// code points, many more glyphs than fit a small table, a font reloaded into
// its record and a record moved elsewhere: every lookup still gives the
// entry of that record's own cache that holds the character.
TEST_F(FontTest, EveryLookupGivesTheRecordsOwnEntry)
{
	std::vector<fonttest::Glyph> narrow, wide;
	for (uint32_t cp = 0x100; cp < 0x100 + 1500; cp++) {
		narrow.push_back(solid(cp, 1, 1));
		wide.push_back(solid(cp, 2, 1));
	}
	install("narrow.ufnt", ufnt(narrow));
	install("wide.ufnt", ufnt(wide));
	FontRecord other{};
	ASSERT_EQ(FMUC_LoadFontFile("narrow.ufnt", &font), 1);
	ASSERT_EQ(FMUC_LoadFontFile("wide.ufnt", &other), 1);

	auto check = [](FontRecord *f, uint32_t cp, int width) {
		const char text[] = {char(0xC0 | cp >> 6), char(0x80 | (cp & 0x3F)), 0};
		GlyphCacheEntry *e = FMUC_GetGlyphData(f, text, nullptr);
		ASSERT_NE(e, nullptr) << std::hex << cp;
		bool cached = false;
		for (dword i = 0; i < f->cachedGlyphCount && !cached; i++)
			cached = FMUC_CacheEntry(f, i) == e;
		EXPECT_TRUE(cached) << std::hex << cp;
		EXPECT_EQ(e->codePoint, cp);
		EXPECT_EQ(e->width, width) << std::hex << cp;
	};
	for (int round = 0; round < 3; round++)
		for (uint32_t i = 0; i < 1500; i++) {
			uint32_t cp = 0x100 + (i * 7919 + round * 31) % 1500;
			check(&font, cp, 1);
			check(&other, cp, 2);
		}
	EXPECT_EQ(font.cachedGlyphCount, 1500u);

	// A small font reloaded into the first record: nothing of the old cache,
	// nothing beyond the new one.
	std::vector<fonttest::Glyph> few;
	for (uint32_t i = 0; i < 20; i++)
		few.push_back(solid(0x100 + i * 75, 3, 1));
	install("few.ufnt", ufnt(few));
	FMUC_FreeFontFile(&font);
	ASSERT_EQ(FMUC_LoadFontFile("few.ufnt", &font), 1);
	for (int round = 0; round < 2; round++)
		for (uint32_t i = 0; i < 20; i++)
			check(&font, 0x100 + (i * 7 % 20) * 75, 3);

	// The record moved: its lookups go on in the cache it holds.
	FontRecord moved = other;
	std::memset(&other, 0, sizeof other);
	for (uint32_t i = 0; i < 1500; i += 5)
		check(&moved, 0x100 + i, 2);
	FMUC_FreeFontFile(&moved);
}

TEST_F(FontTest, FirstOfDuplicateCodePointsIsUsed)
{
	loadFont({glyph('A', {"12"}), glyph('A', {"345"}), glyph('B', {"6"})});
	GlyphCacheEntry *a = FMUC_GetGlyphData(&font, "A", nullptr);
	ASSERT_NE(a, nullptr);
	EXPECT_EQ(a->width, 2);
	EXPECT_EQ(a->bitmap[0], 28);
	EXPECT_EQ(a->bitmap[1], 56);
}

// What a text position yields: control codes and stray continuation bytes
// never have a glyph, a lone 8-bit byte is its Latin-1 character, a missing
// glyph is reported every time it is asked for.
TEST_F(FontTest, LookupOfEachKindOfCharacter)
{
	loadFont({solid('A', 1, 1), solid(0xE9, 2, 1), solid(0x416, 3, 1), solid(0x1F600, 4, 1)});
	struct Case {
		const char *text;
		int width; // -1: no glyph
		int count; // byte count written; -1: not written
	} cases[] = {
	        {"A", 1, 1},
	        {"\xE9", 2, 1},             // not valid UTF-8: the Latin-1 letter
	        {"\xC3\xA9", 2, 2},         // the same letter in UTF-8
	        {"\xD0\x96", 3, 2},         // Cyrillic Zhe
	        {"\xF0\x9F\x98\x80", 4, 4}, // four bytes
	        {"\n", -1, 1},
	        {"\x01", -1, 1},
	        {"\x1F", -1, 1},
	        {"\x85", -1, 1},
	        {"\x80\x80", -1, 1},
	        {"\x9F", -1, 1},
	        {"", -1, -1},
	        {"\xE2\x82\xAC", -1, 3}, // the euro sign is not in the font
	};
	for (const Case &c : cases) {
		byte n = 77;
		GlyphCacheEntry *g = FMUC_GetGlyphData(&font, c.text, &n);
		EXPECT_EQ(g ? g->width : -1, c.width) << c.text;
		EXPECT_EQ(n, c.count < 0 ? 77 : c.count) << c.text;
	}
	byte n = 77;
	EXPECT_EQ(FMUC_GetGlyphData(nullptr, "A", &n), nullptr);
	EXPECT_EQ(FMUC_GetGlyphData(&font, nullptr, &n), nullptr);
	EXPECT_EQ(n, 77);
	EXPECT_EQ(FMUC_GetGlyphData(&font, "\xE2\x82\xAC", &n), nullptr);
	EXPECT_EQ(logMessages(), std::vector<std::string>{"Glyph 20ac not found"});
}

// Each glyph a font lacks is logged once while the font is loaded, in the
// file and on the console; the lookup still finds every glyph it has.
TEST_F(FontTest, MissingGlyphIsLoggedOncePerLoadedFont)
{
	loadFont(fonttest::boxGlyphs());
	FontRecord other{};
	ASSERT_EQ(FMUC_LoadFontFile("test.ufnt", &other), 1);
	const char *thai = "\xE0\xB8\x81\xE0\xB8\x82"; // U+0E01 U+0E02
	for (int repaint = 0; repaint < 3; repaint++) {
		for (FontRecord *f : {&font, &other}) {
			EXPECT_EQ(FMUC_GetGlyphData(f, thai, nullptr), nullptr);
			EXPECT_EQ(FMUC_GetGlyphData(f, thai + 3, nullptr), nullptr);
			EXPECT_NE(FMUC_GetGlyphData(f, "A", nullptr), nullptr);
		}
	}
	FMUC_FreeFontFile(&other);
	ASSERT_EQ(FMUC_LoadFontFile("test.ufnt", &other), 1);
	EXPECT_EQ(FMUC_GetGlyphData(&other, thai, nullptr), nullptr);
	EXPECT_EQ(FMUC_GetGlyphData(&font, thai, nullptr), nullptr);
	FMUC_FreeFontFile(&other);

	const std::vector<std::string> expected = {"Glyph e01 not found", "Glyph e02 not found",
	                                           "Glyph e01 not found", "Glyph e02 not found",
	                                           "Glyph e01 not found"};
	EXPECT_EQ(logMessages(), expected);
	int echoes = 0;
	for (const std::string &line : sim::console())
		echoes += line.find("WYVEX - Glyph e0") != std::string::npos;
	EXPECT_EQ(echoes, int(expected.size()));
}

TEST_F(FontTest, FontDefTableWithoutMemory)
{
	install("test.ufnt", ufnt(fonttest::boxGlyphs()));
	ASSERT_EQ(FMUC_LoadFontFile("test.ufnt", &font), 1);
	dword failures = FMUC_DrawFailures;
	sim::failAlloc(1);
	EXPECT_EQ(FMUC_GetGlyphData(&font, "A", nullptr), nullptr);
	EXPECT_EQ(FMUC_DrawFailures, failures + 1); // the menu's next paint is whole
	EXPECT_TRUE(isZero(font));
	EXPECT_EQ(sim::openFiles(), 0);
	EXPECT_EQ(logMessages(),
	          std::vector<std::string>{"FontManager UC: failed to allocate 132 bytes for the "
	                                   "FontDef table of 'test.ufnt'"});
}

// Without memory for the cache the record is half loaded: the file and the
// table are kept until the record is released, and no glyph can be had.
TEST_F(FontTest, GlyphCacheWithoutMemory)
{
	install("test.ufnt", ufnt(fonttest::boxGlyphs()));
	ASSERT_EQ(FMUC_LoadFontFile("test.ufnt", &font), 1);
	sim::failAlloc(2);
	EXPECT_EQ(FMUC_GetGlyphData(&font, "A", nullptr), nullptr);
	EXPECT_NE(font.fileHandle, nullptr);
	EXPECT_NE(font.fontDefs, nullptr);
	EXPECT_EQ(font.glyphCache, nullptr);
	std::string bytes =
	        std::to_string(sizeof(GlyphCacheEntry *) + 11 * sizeof(GlyphCacheEntry));
	EXPECT_EQ(logMessages(),
	          std::vector<std::string>{"FontManager UC: failed to allocate " + bytes +
	                                   " bytes for the FontCache table of 'test.ufnt'"});
	EXPECT_EQ(FMUC_GetGlyphData(&font, "A", nullptr), nullptr);
	EXPECT_EQ(FMUC_GetStringWidth("AB", &font), 0u);
	FMUC_FreeFontFile(&font);
	EXPECT_TRUE(isZero(font));
	EXPECT_EQ(sim::openFiles(), 0);
	EXPECT_EQ(sim::mem().liveBlocks, 0);
}

TEST_F(FontTest, GlyphBitmapWithoutMemoryIsTriedAgain)
{
	loadFont(fonttest::boxGlyphs());
	ASSERT_EQ(FMUC_ReadFontTables(&font, "test.ufnt"), 1);
	sim::failAlloc(1);
	EXPECT_EQ(FMUC_GetGlyphData(&font, "A", nullptr), nullptr);
	EXPECT_EQ(font.cachedGlyphCount, 0u);
	EXPECT_EQ(logMessages(), std::vector<std::string>{
	                                 "FontManager UC: failed to reserve 20 bytes for a glyph"});
	GlyphCacheEntry *a = FMUC_GetGlyphData(&font, "A", nullptr);
	ASSERT_NE(a, nullptr);
	EXPECT_EQ(a->bitmap[19], 255);
	EXPECT_EQ(font.cachedGlyphCount, 1u);
}

TEST_F(FontTest, GlyphBitmapThatCannotBeReadIsTriedAgain)
{
	loadFont(fonttest::boxGlyphs());
	ASSERT_EQ(FMUC_ReadFontTables(&font, "test.ufnt"), 1);
	long live = sim::mem().liveBlocks;
	sim::failFileOp(sim::FileOp::Read, 1);
	EXPECT_EQ(FMUC_GetGlyphData(&font, "A", nullptr), nullptr);
	EXPECT_EQ(font.cachedGlyphCount, 0u);
	EXPECT_EQ(sim::mem().liveBlocks, live);
	GlyphCacheEntry *a = FMUC_GetGlyphData(&font, "A", nullptr);
	ASSERT_NE(a, nullptr);
	EXPECT_EQ(std::vector<uint8_t>(a->bitmap, a->bitmap + 20),
	          fonttest::boxGlyphs()[0].coverage);
	EXPECT_EQ(font.cachedGlyphCount, 1u);
}

// A font's tables wait for its first lookup: one never drawn costs its open
// file alone. The tables are read once, whatever is looked up after.
TEST_F(FontTest, TablesAreReadAtTheFirstLookup)
{
	install("test.ufnt", ufnt(fonttest::boxGlyphs()));
	sim::MemStats mem = sim::mem();
	ASSERT_EQ(FMUC_LoadFontFile("test.ufnt", &font), 1);
	FontRecord unused{};
	ASSERT_EQ(FMUC_LoadFontFile("test.ufnt", &unused), 1);
	EXPECT_EQ(sim::mem().allocCalls, mem.allocCalls);
	int reads = sim::fileOpCalls(sim::FileOp::Read);

	EXPECT_EQ(FMUC_GetStringWidth("AB", &font), 7u);
	EXPECT_EQ(sim::mem().liveBlocks, mem.liveBlocks + 4); // table, cache, A and B
	EXPECT_EQ(sim::fileOpCalls(sim::FileOp::Read), reads + 3);
	EXPECT_EQ(FMUC_GetStringWidth("BA", &font), 7u);
	EXPECT_EQ(sim::fileOpCalls(sim::FileOp::Read), reads + 3);
	FMUC_FreeFontFile(&unused);
	FMUC_FreeFontFile(&font);
	EXPECT_EQ(sim::mem().liveBlocks, mem.liveBlocks);
	EXPECT_EQ(sim::openFiles(), 0);
}

// The cache grows by blocks: an entry a caller holds stays where it is, with
// what it held, however many glyphs come after it; a block that cannot be had
// is logged, its glyph is tried again and nothing before it is lost.
TEST_F(FontTest, CacheGrowsWithoutMovingAnEntry)
{
	std::vector<fonttest::Glyph> glyphs;
	const dword count = 3 * FMUC_CACHE_BLOCK + 5;
	for (uint32_t cp = 0x100; cp < 0x100 + count; cp++)
		glyphs.push_back(solid(cp, 1 + cp % 7, 1, uint8_t(cp)));
	loadFont(glyphs);
	auto text = [](uint32_t cp) {
		return std::string{char(0xC0 | cp >> 6), char(0x80 | (cp & 0x3F))};
	};
	std::vector<GlyphCacheEntry *> held;
	std::vector<GlyphCacheEntry> copies;
	for (dword i = 0; i < count; i++) {
		uint32_t cp = 0x100 + (i * 37) % count;
		if (i == 2 * FMUC_CACHE_BLOCK) {
			dword failures = FMUC_DrawFailures;
			sim::failAlloc(1);
			EXPECT_EQ(FMUC_GetGlyphData(&font, text(cp).c_str(), nullptr), nullptr);
			EXPECT_EQ(FMUC_DrawFailures, failures + 1);
			std::string bytes =
			        std::to_string(sizeof(GlyphCacheEntry *) +
			                       FMUC_CACHE_BLOCK * sizeof(GlyphCacheEntry));
			EXPECT_EQ(logMessages(),
			          std::vector<std::string>{"FontManager UC: failed to reserve " +
			                                   bytes + " bytes for a glyph"});
			EXPECT_EQ(font.cachedGlyphCount, i);
		}
		GlyphCacheEntry *e = FMUC_GetGlyphData(&font, text(cp).c_str(), nullptr);
		ASSERT_NE(e, nullptr) << i;
		EXPECT_EQ(e, FMUC_CacheEntry(&font, i));
		held.push_back(e);
		copies.push_back(*e);
	}
	EXPECT_EQ(FMUC_CacheEntry(&font, count), nullptr);
	for (dword i = 0; i < count; i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(held[i]->codePoint, copies[i].codePoint);
		EXPECT_EQ(held[i]->bitmap, copies[i].bitmap);
		EXPECT_EQ(held[i]->width, 1 + copies[i].codePoint % 7);
		EXPECT_EQ(held[i]->bitmap[0], uint8_t(copies[i].codePoint));
		EXPECT_EQ(FMUC_GetGlyphData(&font, text(copies[i].codePoint).c_str(), nullptr),
		          held[i]);
	}
	// The table, four cache blocks (the last for the five glyphs left) and
	// the bitmaps, each with its ink box behind it.
	long bytes = long(count * sizeof(FontDef) + 4 * sizeof(GlyphCacheEntry *) +
	                  count * sizeof(GlyphCacheEntry));
	for (const GlyphCacheEntry &c : copies)
		bytes += c.width + long(FMUC_GLYPH_INK);
	EXPECT_EQ(sim::mem().liveBytes, bytes);
	FMUC_FreeFontFile(&font);
	EXPECT_EQ(sim::mem().liveBlocks, 0);
}

// A table in code point order is halved, any other is searched in file order:
// either way a code point gets its first entry in the file.
TEST_F(FontTest, FirstEntryInAnyOrder)
{
	const std::vector<std::vector<fonttest::Glyph>> fonts = {
	        {solid('A', 1, 1), solid('B', 2, 1), solid('B', 3, 1), solid('C', 4, 1)},
	        {solid('C', 4, 1), solid('B', 2, 1), solid('A', 1, 1), solid('B', 3, 1)},
	        {solid('B', 2, 1), solid('B', 3, 1), solid('A', 1, 1)},
	};
	for (const auto &glyphs : fonts) {
		loadFont(glyphs);
		for (const char *c : {"B", "A", "C", "B"}) {
			int expected = -1;
			for (const fonttest::Glyph &g : glyphs)
				if (g.codePoint == dword(*c)) {
					expected = g.width;
					break;
				}
			GlyphCacheEntry *e = FMUC_GetGlyphData(&font, c, nullptr);
			EXPECT_EQ(e ? e->width : -1, expected) << c;
		}
		FMUC_FreeFontFile(&font);
	}
}

// Fonts beyond the table that keeps names till the first lookup, and a name
// longer than it keeps, have their tables read at once; each works alike and
// logs its problems with its own name.
TEST_F(FontTest, FontsWithoutRoomForTheirNameAreReadAtOnce)
{
	std::string longName = std::string(FMUC_FONT_NAME, 'n') + ".ufnt";
	install("test.ufnt", ufnt(fonttest::boxGlyphs()));
	install(longName, ufnt(fonttest::boxGlyphs()));
	std::vector<FontRecord> fonts(FMUC_FONT_FILES + 1);
	for (FontRecord &f : fonts)
		ASSERT_EQ(FMUC_LoadFontFile("test.ufnt", &f), 1);
	FontRecord named{};
	ASSERT_EQ(FMUC_LoadFontFile(longName.c_str(), &named), 1);
	for (size_t i = 0; i < fonts.size(); i++)
		EXPECT_EQ(fonts[i].fontDefs != nullptr, i == FMUC_FONT_FILES) << i;
	EXPECT_NE(named.fontDefs, nullptr);
	fonts.push_back(named);
	for (FontRecord &f : fonts) {
		EXPECT_EQ(FMUC_GetStringWidth("AB", &f), 7u);
		FMUC_FreeFontFile(&f);
	}
	EXPECT_EQ(sim::mem().liveBlocks, 0);

	// Freed, the names make room again; a damaged table found at the first
	// lookup is logged with its font's name.
	install("bad.ufnt", ufnt({solid('A', 4, 5)}).substr(0, 25));
	ASSERT_EQ(FMUC_LoadFontFile("bad.ufnt", &font), 1);
	EXPECT_EQ(font.fontDefs, nullptr);
	EXPECT_EQ(FMUC_GetGlyphData(&font, "A", nullptr), nullptr);
	EXPECT_EQ(logMessages(), std::vector<std::string>{"FontManager UC: glyph 41 of 'bad.ufnt' "
	                                                  "lies outside the file"});
}

TEST(FontUTF8Start, StepsBackOverContinuationBytes)
{
	const char text[] = "a\xC3\xA9\xE2\x82\xAC";
	EXPECT_EQ(FMUC_FindUTF8Start(nullptr), nullptr);
	EXPECT_EQ(FMUC_FindUTF8Start(text), text);
	EXPECT_EQ(FMUC_FindUTF8Start(text + 2), text + 1);
	EXPECT_EQ(FMUC_FindUTF8Start(text + 5), text + 3);
	EXPECT_EQ(FMUC_FindUTF8Start(text + 6), text + 6);
}

TEST(FontMarks, ExactlyTheMarkCodePoints)
{
	const dword marks[] = {0x300, 0x301, 0x36F, 0xE34, 0xE3A, 0xE47, 0xE4E,
	                       0xA8,  0xB4,  0xB8,  0x384, 0x385, 0xE31};
	const dword others[] = {0x2FF, 0x370, 0xE33, 0xE3B, 0xE46, 0xE4F, 0xA7, 0xA9, 0xB5,
	                        0xB7,  0xB9,  0x383, 0x386, 0xE30, 0xE32, 0x41, 0,    0x10300};
	for (dword cp : marks)
		EXPECT_EQ(FMUC_IsDiacriticalMark(cp), 1) << std::hex << cp;
	for (dword cp : others)
		EXPECT_EQ(FMUC_IsDiacriticalMark(cp), 0) << std::hex << cp;
}

} // namespace
