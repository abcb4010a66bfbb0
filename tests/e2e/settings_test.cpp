// The plug-in's data path, end to end: the zone text from the firmware, the
// translated names, DST.ini loaded at start and on reload, and saved.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../../include/wyvex_private.h"
#include "lng_texts.inc"
#include "sim.h"
#include "support/temp_disk.h"
#include "transitions.inc"

namespace settingstest
{

namespace fs = std::filesystem;

// The file as the demo disk ships it.
const std::string kShipped =
        "; Daylight-saving rules for Chronavel: ordinal,weekday,month,hh:mm (weekday 0 is "
        "Monday)\r\nDefaultRule=Firmware\r\nDSTStartRule=1,6,10,02:00\r\nDSTEndRule=1,6,4,03:"
        "00\r\n";

// Eleven ints in the order of kRuleFields: the mode, then ordinal, weekday, month, hour and minute
// of the start, then the same five of the end. setRule and the random-file test walk the struct as
// an int array from mode on, so a new or moved member has to be matched in kRuleFields, rule() and
// the bounds table.
struct Rule {
	int mode, so, sd, sm, sh, smin, eo, ed, em, eh, emin;
	bool operator==(const Rule &o) const
	{
		// Comparing raw bytes equals comparing members only because all members are ints and leave
		// no padding between them. A member of another size could bring padding bytes with
		// undefined content into the comparison.
		return std::memcmp(this, &o, sizeof *this) == 0;
	}
};

// GoogleTest prints a Rule through this operator when an EXPECT_EQ fails. Hours and minutes come
// without leading zeros, so the default start reads 1,6,10,2:0.
std::ostream &operator<<(std::ostream &os, const Rule &r)
{
	return os << r.mode << "; " << r.so << "," << r.sd << "," << r.sm << "," << r.sh << ":"
	          << r.smin << "; " << r.eo << "," << r.ed << "," << r.em << "," << r.eh << ":"
	          << r.emin;
}

// The rule of the shipped file, and also what the plug-in falls back to for a key that is missing
// or unreadable. Weekday 6 is Sunday since Monday counts as 0, so this is the first Sunday of
// October at 02:00 and the first Sunday of April at 03:00.
const Rule kDefaults = {0, 1, 6, 10, 2, 0, 1, 6, 4, 3, 0};

// Symbol names of the plug-in's one-byte rule globals. The index ties each name to the Rule member
// at the same position, and a swapped pair would make rule() and setRule() exchange two fields
// without any error.
const char *const kRuleFields[11] = {"currentMode",       "currentStartOrd",  "currentStartDay",
                                     "currentStartMonth", "currentStartHour", "currentStartMin",
                                     "currentEndOrd",     "currentEndDay",    "currentEndMonth",
                                     "currentEndHour",    "currentEndMin"};

// SetUp prepares the disk and the configuration but starts nothing, because most tests first write
// their own files or change cfg and then call start(). A test that starts more than once unloads
// the plug-in in between.
class Plugin : public ::testing::Test
{
      protected:
	void SetUp() override
	{
		ASSERT_TRUE(disk.ok) << disk.error;
		base = disk.dir.path.string();
		root = disk.root.string();
		// The simulator learns the disk from cfg, which start() hands to sim::reset. Changes made
		// to cfg in a test therefore count from the next reset on, not for a plug-in that is
		// already running.
		cfg.diskRoot = root;
	}
	void TearDown() override
	{
		sim::unloadPlugin();
		// What the plug-in kept resident goes back with a fresh receiver.
		sim::reset(cfg);
	}

	// Resets the receiver to cfg, loads the plug-in and expects TAP_Main to return 1. It does not
	// unload a previous instance; callers do that first. A failed ASSERT here leaves only this
	// helper, so the calling test goes on with its next statement.
	void start()
	{
		sim::reset(cfg);
		std::string error;
		ASSERT_TRUE(sim::loadPlugin(PLUGIN_PATH, nullptr, &error)) << error;
		ASSERT_EQ(sim::callMain(), 1);
	}
	// Looks up a plug-in global by symbol name. The cast is unchecked, so T has to be the type the
	// plug-in uses. A missing symbol is recorded as a failure and null is returned, as ASSERT
	// macros cannot be used in a function with a return value.
	template <class T> static T *sym(const char *name)
	{
		T *p = static_cast<T *>(sim::pluginSymbol(name));
		EXPECT_NE(p, nullptr) << name;
		return p;
	}
	static std::string text(const char *name)
	{
		const char *p = sym<const char>(name);
		return p ? p : "";
	}
	// The name tables are rows of 32 bytes, 31 for text and one for the terminating zero, so entry
	// 10 of setMonth is read from byte 320. A table of another row width needs its own reader.
	static std::string slot(const char *table, int index)
	{
		const char *p = sym<const char>(table);
		return p ? p + 32 * index : "";
	}
	// Reads the live rule from the plug-in's globals. A missing symbol yields -1, a value no byte
	// can have, so it cannot pass for a loaded field.
	static Rule rule()
	{
		int v[11];
		for (int i = 0; i < 11; i++) {
			byte *p = sym<byte>(kRuleFields[i]);
			v[i] = p ? *p : -1;
		}
		return {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10]};
	}
	// Writes the rule straight into the globals as the menu's edits would leave them, one byte per
	// field. Nothing is derived from it here: the transition texts stay old until
	// updateTransitionStrings is called, and DST.ini until saveINISettings is.
	static void setRule(const Rule &r)
	{
		const int *v = &r.mode;
		for (int i = 0; i < 11; i++)
			*sym<byte>(kRuleFields[i]) = byte(v[i]);
	}
	// Runs an exported function without arguments and drops any result. A test that needs the
	// return value, like the one on the folder stack, casts the symbol to a function returning int
	// itself.
	static void call(const char *function)
	{
		auto f = reinterpret_cast<void (*)()>(sim::pluginSymbol(function));
		ASSERT_NE(f, nullptr) << function;
		f();
	}

	// Paths start with a slash and are appended to root as text; fs::path's own join would take
	// such a path as absolute and leave the temporary disk. Parent folders are created on the way,
	// so a case can place a file in a folder the demo disk lacks.
	void put(const std::string &path, const std::string &bytes)
	{
		fs::create_directories(fs::path(root + path).parent_path());
		std::ofstream(root + path, std::ios::binary | std::ios::trunc) << bytes;
	}
	// Keeps a missing file (nullopt) apart from an empty one (""), which lets the save test
	// compare directly with an optional expectation. Binary mode keeps CR LF as it is on disk.
	std::optional<std::string> get(const std::string &path)
	{
		std::ifstream in(root + path, std::ios::binary);
		if (!in)
			return std::nullopt;
		std::stringstream s;
		s << in.rdbuf();
		return s.str();
	}
	// Removing a file that is not there is no error, so tests clear paths without asking first.
	// For a symbolic link it is the link that goes, not its target.
	void remove(const std::string &path)
	{
		fs::remove(root + path);
	}

	support::TempDisk disk{"settings-e2e", support::TempDisk::Demo};
	std::string base, root;
	sim::Config cfg;
};

const char kIni[] = "/ProgramFiles/Settings/DST.ini";
const char kLng[] = "/ProgramFiles/Settings/Chronavel.lng";
const char kDat[] = "/ProgramFiles/Settings/FirmwareTMS.dat";

// ---- the zone line -------------------------------------------------------

TEST_F(Plugin, ZoneTextFromTheFirmware)
{
	// The offset is in minutes and the text in hours and minutes: -210 becomes \"- 03:30\" and 345
	// becomes \"+ 05:45\". DST counts as on only when both low bits of the byte are set, so 3 and
	// 0xFF give ON while 1 and 2 give OFF.
	struct Case {
		const char *name;
		int offset;
		int dstByte; // byte 6 of the firmware block
		int model;
		bool withoutSymbol, withoutTable;
		const char *expected;
	} cases[] = {
	        {"west of UTC", -210, 0, sim::kDefaultModel, false, false, "UTC - 03:30, DST=OFF"},
	        {"east with DST on", 600, 3, sim::kDefaultModel, false, false,
	         "UTC + 10:00, DST=ON"},
	        {"UTC itself", 0, 0, sim::kDefaultModel, false, false, "UTC + 00:00, DST=OFF"},
	        {"one DST bit is off", 60, 1, sim::kDefaultModel, false, false,
	         "UTC + 01:00, DST=OFF"},
	        {"the other DST bit is off", 60, 2, sim::kDefaultModel, false, false,
	         "UTC + 01:00, DST=OFF"},
	        {"upper bits beside the DST bits", -60, 0xFF, sim::kDefaultModel, false, false,
	         "UTC - 01:00, DST=ON"},
	        {"type 6 model", 345, 0, 0x5A02, false, false, "UTC + 05:45, DST=OFF"},
	        {"type 7 model", -720, 3, 0x5A03, false, false, "UTC - 12:00, DST=ON"},
	        {"model of a family without a decoder", 60, 0, 0x5A10, false, false, "Unknown"},
	        {"model not in the table", 60, 0, 0x7777, false, false, "Unknown"},
	        {"firmware without the time block", 60, 0, sim::kDefaultModel, true, false,
	         "Unknown"},
	        {"no model table", 60, 0, sim::kDefaultModel, false, true, "Unknown"},
	};
	// Read once before the loop, since the last case deletes the model table. Every other case
	// writes this copy back, which keeps the cases independent of their order.
	const std::string table = *get(kDat);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		if (c.withoutTable)
			remove(kDat);
		else
			put(kDat, table);
		cfg.model = c.model;
		cfg.tzOffsetMinutes = c.offset;
		cfg.without.clear();
		if (c.withoutSymbol)
			cfg.without.push_back(FW_SYM_TIME_INFO);
		// start() is not used here because the DST byte has to be set between the reset, which
		// prepares the firmware's memory, and the load, after which TAP_Main reads it. start()
		// does both in one go and leaves no place for that.
		sim::reset(cfg);
		// The firmware symbol is the address of a pointer to the time block, hence the extra
		// dereference before byte 6. With the symbol left out of the firmware there is no block to
		// write to.
		if (!c.withoutSymbol)
			(*static_cast<byte **>(sim::firmwareSymbol(FW_SYM_TIME_INFO)))[6] =
			        byte(c.dstByte);
		std::string error;
		ASSERT_TRUE(sim::loadPlugin(PLUGIN_PATH, nullptr, &error)) << error;
		ASSERT_EQ(sim::callMain(), 1);
		EXPECT_EQ(text("fwDSTZone"), c.expected);
		sim::unloadPlugin();
	}
}

// The zone text is written once the language file is loaded, in the
// receiver's language; a file without those words leaves the English ones.
TEST_F(Plugin, ZoneTextInTheReceiversLanguage)
{
	// Ids 39 to 41 are the words for off, on and unknown, and id 1 is the first rule mode. Three
	// starts follow: a known model, an unknown one, and a file that has only id 1, where the zone
	// line has to fall back to the English ON.
	put(kLng, "de_039=AUS\r\nde_040=EIN\r\nde_041=Unbekannt\r\nde_001=Firmware-Regel\r\n");
	cfg.language = 2;
	cfg.tzOffsetMinutes = 120;
	cfg.dst = true;
	start();
	EXPECT_EQ(text("fwDSTZone"), "UTC + 02:00, DST=EIN");
	EXPECT_EQ(slot("setMode", 0), "Firmware-Regel");
	sim::unloadPlugin();
	cfg.model = 0x7777;
	start();
	EXPECT_EQ(text("fwDSTZone"), "Unbekannt");
	sim::unloadPlugin();
	put(kLng, "de_001=Firmware-Regel\r\n");
	cfg.model = sim::kDefaultModel;
	start();
	EXPECT_EQ(text("fwDSTZone"), "UTC + 02:00, DST=ON");
}

// ---- the name tables -----------------------------------------------------

TEST_F(Plugin, NameTablesWithoutALanguageFile)
{
	// Without the file the tables hold the plug-in's built-in English names, which is what the
	// lists below spell out.
	remove(kLng);
	start();
	const std::vector<std::string> modes = {"Firmware", "Europe", "User Defined"};
	// Ordinals and months count from 1 and leave slot 0 empty, while weekdays count from 0 for
	// Monday. The index is the number stored in the rule, so these tables need no offset when a
	// rule is shown.
	const std::vector<std::string> ordinals = {"",      "First",  "Second",
	                                           "Third", "Fourth", "Fifth/Last"};
	const std::vector<std::string> days = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
	const std::vector<std::string> months = {"",    "Jan", "Feb", "Mar", "Apr", "May", "Jun",
	                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
	for (size_t i = 0; i < modes.size(); i++)
		EXPECT_EQ(slot("setMode", int(i)), modes[i]);
	for (size_t i = 0; i < ordinals.size(); i++)
		EXPECT_EQ(slot("setOrdinal", int(i)), ordinals[i]);
	for (size_t i = 0; i < days.size(); i++)
		EXPECT_EQ(slot("setDay", int(i)), days[i]);
	for (size_t i = 0; i < months.size(); i++) {
		EXPECT_EQ(slot("setMonth", int(i)), months[i]);
		EXPECT_EQ(slot("setDateMonth", int(i)), months[i]);
	}
	for (int i = 0; i < 3; i++)
		EXPECT_EQ(slot("dateMarks", i), "");
}

// Each shipped language fills the tables with the texts Python reads from the
// file (ids 1 to 27 and the date's marks 48 to 50 into their slots), and the
// Month field with its own month texts or else the date's.
TEST_F(Plugin, NameTablesInEveryShippedLanguage)
{
	// The texts come as one list with a language number on each. The plug-in is restarted only
	// when that number changes; -1 matches no language and so forces the first start.
	int current = -1;
	for (const LngText &t : kLngTexts) {
		if (t.language != current) {
			current = t.language;
			sim::unloadPlugin();
			cfg.language = current;
			start();
		}
		SCOPED_TRACE(testing::Message() << "language " << t.language << " id " << t.id);
		// Each range maps ids to slots with its own offset: id 4 goes to ordinal slot 1 (4 - 3),
		// id 9 to weekday slot 0, id 27 to month slot 12 (27 - 15). Ids outside the ranges, such
		// as 39 to 41, are not part of these tables and are passed over.
		if (t.id >= 1 && t.id <= 3)
			EXPECT_EQ(slot("setMode", t.id - 1), t.text);
		else if (t.id >= 4 && t.id <= 8)
			EXPECT_EQ(slot("setOrdinal", t.id - 3), t.text);
		else if (t.id >= 9 && t.id <= 15)
			EXPECT_EQ(slot("setDay", t.id - 9), t.text);
		else if (t.id >= 16 && t.id <= 27)
			EXPECT_EQ(slot("setDateMonth", t.id - 15), t.text);
		else if (t.id >= 48 && t.id <= 50)
			EXPECT_EQ(slot("dateMarks", t.id - 48), t.text);
		else if (t.id >= 51 && t.id <= 62)
			EXPECT_EQ(slot("setMonth", t.id - 50), kLngFieldMonths[current][t.id - 50]);
	}
}

// The date's marks are copied as text wherever they stand, a per cent sign
// too; a date line longer than its 64 bytes is cut after the last whole
// character that fits.
TEST_F(Plugin, DateMarksAreTextAndTheLineIsCutAtACharacterBoundary)
{
	// A two-byte UTF-8 character. In the long case the line has 1 byte for the day, 31 for the
	// first mark, 4 for \" Oct\" and then 27 of the 30 letters m: 63 bytes, which with the
	// terminating zero fill the 64.
	const std::string e2 = "\xc3\xa9";
	struct Case {
		const char *name;
		std::string file, start, monthField;
	} cases[] = {
	        {"format signs", "en_048=%s\r\nen_049=%n%n\r\nen_050=%d%%\r\n",
	         "5%s Oct%n%n 2025%d%% 02:00", "Oct"},
	        {"a no-break space and a month of its own",
	         "en_025=okt.\r\nen_050=\xc2\xa0g.\r\nen_060=Okt\r\n",
	         "5 okt. 2025\xc2\xa0g. 02:00", "Okt"},
	        {"too long",
	         "en_048=" + std::string(29, 'd') + e2 + "\r\nen_049=" + std::string(30, 'm') +
	                 "\r\n",
	         "5" + std::string(29, 'd') + e2 + " Oct" + std::string(27, 'm'), "Oct"},
	};
	// The language file is read at start-up, so each case needs a fresh start. Slot 10 is October
	// in the Month field: id 60 sets it separately from id 25, which serves the date line, and
	// this is why one case shows \"okt.\" in the date and \"Okt\" in the field.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		put(kLng, c.file);
		sim::unloadPlugin();
		start();
		EXPECT_EQ(text("dstStartString"), c.start);
		EXPECT_EQ(slot("setMonth", 10), c.monthField);
	}
}

// A translation longer than its 31-byte slot is cut after the last whole
// character that fits.
TEST_F(Plugin, LongTranslationsAreCutAtACharacterBoundary)
{
	// One character each of two, three and four bytes in UTF-8, to put the 31-byte limit at
	// different places inside a character.
	const std::string e2 = "\xc3\xa9", e3 = "\xe2\x82\xac", e4 = "\xf0\x9f\x98\x80";
	// The leading x makes the lengths odd: 1 + 15 * 2 is exactly 31 bytes, so 15 of the 20 accents
	// fit. Without it the limit would fall into the middle of the sixteenth.
	std::string accents = "x", accentsShown = "x";
	for (int i = 0; i < 20; i++)
		accents += e2;
	for (int i = 0; i < 15; i++)
		accentsShown += e2;
	// Pairs on both sides of the limit: 29 letters and a three-byte character make 32 bytes and
	// lose the whole character, 28 letters and the same character make 31 and stay. Ids 16 to 18
	// are the date's months; they show up in setMonth because this file has no month texts of the
	// field's own.
	struct Case {
		int id;
		const char *table;
		int index;
		std::string text, shown;
	} cases[] = {
	        {1, "setMode", 0, std::string(40, 'a'), std::string(31, 'a')},
	        {2, "setMode", 1, std::string(31, 'b'), std::string(31, 'b')},
	        {4, "setOrdinal", 1, accents, accentsShown},
	        {9, "setDay", 0, std::string(29, 'd') + e3, std::string(29, 'd')},
	        {10, "setDay", 1, std::string(28, 'd') + e3, std::string(28, 'd') + e3},
	        {16, "setMonth", 1, std::string(30, 'm') + e4, std::string(30, 'm')},
	        {17, "setMonth", 2, std::string(27, 'm') + e4 + "z", std::string(27, 'm') + e4},
	        // Latin-1 bytes are characters of one byte: cut like ASCII.
	        {18, "setMonth", 3, std::string(35, '\xe9'), std::string(31, '\xe9')},
	};
	// All cases go into one file under different ids, so a single start covers them and each text
	// lands in a slot of its own.
	std::string file;
	for (const Case &c : cases) {
		char key[16];
		std::snprintf(key, sizeof key, "en_%03d=", c.id);
		file += key + c.text + "\r\n";
	}
	put(kLng, file);
	start();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.id);
		EXPECT_EQ(slot(c.table, c.index), c.shown);
	}
}

// ---- the transition texts ------------------------------------------------

TEST_F(Plugin, TransitionTextsFollowTheRule)
{
	remove(kLng);
	// The clock decides the year of each text. On 1 June 2025 the October change is still ahead,
	// so it is dated 2025, while April has passed and the next one is 5 April 2026.
	cfg.year = 2025, cfg.month = 6, cfg.day = 1, cfg.hour = 12, cfg.minute = 0;
	start();
	EXPECT_EQ(text("dstStartString"), "5 Oct 2025 02:00");
	EXPECT_EQ(text("dstStartHourString"), "02");
	EXPECT_EQ(text("dstStartMinString"), "00");
	EXPECT_EQ(text("dstEndString"), "5 Apr 2026 03:00");
	EXPECT_EQ(text("dstEndHourString"), "03");
	// The plug-in keeps running through these cases; only the clock and the rule globals change,
	// and updateTransitionStrings has to work from both. Start and end get the same rule, so both
	// texts must come out equal to the one expected.
	for (const TransitionCase &c : kTransitionCases) {
		SCOPED_TRACE(testing::Message() << c.text);
		sim::setNow(c.now[0], c.now[1], c.now[2], c.now[3], c.now[4]);
		Rule r = kDefaults;
		r.so = c.rule[0], r.sd = c.rule[1], r.sm = c.rule[2], r.sh = c.rule[3];
		r.smin = c.rule[4];
		r.eo = c.rule[0], r.ed = c.rule[1], r.em = c.rule[2], r.eh = c.rule[3];
		r.emin = c.rule[4];
		setRule(r);
		call("updateTransitionStrings");
		EXPECT_EQ(text("dstStartString"), c.text);
		EXPECT_EQ(text("dstEndString"), c.text);
		char two[8];
		std::snprintf(two, sizeof two, "%02d", c.rule[3]);
		EXPECT_EQ(text("dstEndHourString"), two);
		std::snprintf(two, sizeof two, "%02d", c.rule[4]);
		EXPECT_EQ(text("dstStartMinString"), two);
	}
}

// ---- loading DST.ini -----------------------------------------------------

TEST_F(Plugin, LoadReadsBoundsAndDefaultsTheRule)
{
	// A field that cannot be read keeps its default, and parsing stops there: \"2,0\" sets ordinal
	// and weekday and leaves month 10 and 02:00. In \"123:45\" the hour takes 12, the next
	// character is 3 instead of a colon, and the minute stays 0. Values above the range are
	// lowered to its top, 25:61 to 23:59, but zeros for ordinal and month are kept.
	struct Case {
		const char *name;
		std::string file;
		Rule rule;
	} cases[] = {
	        {"shipped file", kShipped, kDefaults},
	        {"last Sundays",
	         "DSTStartRule=5,6,3,02:00\r\nDSTEndRule=5,6,10,03:00\r\n",
	         {0, 5, 6, 3, 2, 0, 5, 6, 10, 3, 0}},
	        {"upper bounds",
	         "DSTStartRule=9,9,13,25:61\r\nDSTEndRule=6,7,99,24:60\r\n",
	         {0, 5, 6, 12, 23, 59, 5, 6, 12, 23, 59}},
	        {"numbers are stored in 8 bits",
	         "DSTStartRule=300,262,268,02:00\r\n",
	         {0, 5, 6, 12, 2, 0, 1, 6, 4, 3, 0}},
	        {"partial parse keeps the rest",
	         "DSTStartRule=2,0\r\n",
	         {0, 2, 0, 10, 2, 0, 1, 6, 4, 3, 0}},
	        {"hour takes two digits at most",
	         "DSTStartRule=1,2,3,123:45\r\n",
	         {0, 1, 2, 3, 12, 0, 1, 6, 4, 3, 0}},
	        {"no lower bounds",
	         "DSTStartRule=0,0,0,00:00\r\n",
	         {0, 0, 0, 0, 0, 0, 1, 6, 4, 3, 0}},
	        {"garbage", "DSTStartRule=abc\r\nDSTEndRule=,,,\r\nDefaultRule=\x01\xff\r\n",
	         kDefaults},
	        {"empty end rule reads its default",
	         "DSTStartRule=2,1,3,04:05\r\nDSTEndRule=\r\n",
	         {0, 2, 1, 3, 4, 5, 1, 6, 4, 3, 0}},
	        {"EUROPE", "DefaultRule=EUROPE\r\n", {1, 1, 6, 10, 2, 0, 1, 6, 4, 3, 0}},
	        {"Europe", "DefaultRule=Europe\r\n", {1, 1, 6, 10, 2, 0, 1, 6, 4, 3, 0}},
	        {"manual", "defaultrule=mAnUaL\r\n", {2, 1, 6, 10, 2, 0, 1, 6, 4, 3, 0}},
	        {"User Defined, the menu's word",
	         "DefaultRule=user defined\r\n",
	         {2, 1, 6, 10, 2, 0, 1, 6, 4, 3, 0}},
	        {"trailing blank", "DefaultRule=Europe \r\n", kDefaults},
	        {"disabled lines", "#DefaultRule=Europe\r\n;DSTStartRule=5,5,5,05:05\r\n",
	         kDefaults},
	        {"empty file", "", kDefaults},
	        {"value longer than the buffer",
	         "DSTStartRule=3,3,3,03:03" + std::string(300, '9') + "\r\n",
	         {0, 3, 3, 3, 3, 3, 1, 6, 4, 3, 0}},
	};
	// The file is written before the restart since TAP_Main loads it. The last check shows that
	// loading only reads: even a file with bad values stays byte for byte as it was.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		put(kIni, c.file);
		sim::unloadPlugin();
		start();
		EXPECT_EQ(rule(), c.rule);
		EXPECT_EQ(get(kIni), c.file);
	}
}

// A value that cannot be read whole gives one log line per load, naming the
// key, the value as the file has it and what is used instead, which is what
// the menu shows.
TEST_F(Plugin, BadRuleValuesAreLoggedWithWhatIsUsed)
{
	// The three endings begin with the quotation mark that closes the value in the log line. A
	// form error means the text does not match the pattern to its end, a range error that it does
	// but a number lies outside its bounds.
	const std::string mode = "\" is not Firmware, Europe or Manual; Firmware is used";
	const std::string form = "\" is not ordinal,weekday,month,hh:mm; ";
	const std::string range = "\" has a field out of range; ";
	// The rule and the log line have to agree on what is used. \"5;6;10;03:00\" gives only the
	// ordinal 5, and the rest is the default, hence 5,6,4,03:00. A -1 ends up as 5, the top of the
	// range, because it is stored as the byte 255 before it is bounded. Ordinal and month 0 are
	// reported but kept.
	struct Case {
		const char *name;
		std::string file;
		Rule rule;
		std::vector<std::string> lines;
	} cases[] = {
	        {"another language's word",
	         "DefaultRule=Europa\r\n",
	         kDefaults,
	         {"DST.ini: DefaultRule \"Europa" + mode}},
	        {"a blank after the word",
	         "DefaultRule=Europe \r\n",
	         kDefaults,
	         {"DST.ini: DefaultRule \"Europe " + mode}},
	        {"words for numbers",
	         "DSTStartRule=last,sun,3,02:00\r\n",
	         kDefaults,
	         {"DST.ini: DSTStartRule \"last,sun,3,02:00" + form + "1,6,10,02:00 is used"}},
	        {"other separators",
	         "DSTEndRule=5;6;10;03:00\r\n",
	         {0, 1, 6, 10, 2, 0, 5, 6, 4, 3, 0},
	         {"DST.ini: DSTEndRule \"5;6;10;03:00" + form + "5,6,4,03:00 is used"}},
	        {"no time",
	         "DSTStartRule=5,6,3\r\n",
	         {0, 5, 6, 3, 2, 0, 1, 6, 4, 3, 0},
	         {"DST.ini: DSTStartRule \"5,6,3" + form + "5,6,3,02:00 is used"}},
	        {"more after the minute",
	         "DSTStartRule=1,6,10,02:00 last Sunday\r\n",
	         kDefaults,
	         {"DST.ini: DSTStartRule \"1,6,10,02:00 last Sunday" + form +
	          "1,6,10,02:00 is used"}},
	        {"a minute of three digits",
	         "DSTEndRule=1,6,4,03:000\r\n",
	         kDefaults,
	         {"DST.ini: DSTEndRule \"1,6,4,03:000" + form + "1,6,4,03:00 is used"}},
	        {"above the bounds",
	         "DSTStartRule=9,9,13,25:61\r\n",
	         {0, 5, 6, 12, 23, 59, 1, 6, 4, 3, 0},
	         {"DST.ini: DSTStartRule \"9,9,13,25:61" + range + "5,6,12,23:59 is used"}},
	        {"ordinal and month 0",
	         "DSTEndRule=0,6,0,03:00\r\n",
	         {0, 1, 6, 10, 2, 0, 0, 6, 0, 3, 0},
	         {"DST.ini: DSTEndRule \"0,6,0,03:00" + range + "0,6,0,03:00 is used"}},
	        {"beyond 8 bits and below 0",
	         "DSTStartRule=300,6,10,02:00\r\nDSTEndRule=-1,6,4,03:00\r\n",
	         {0, 5, 6, 10, 2, 0, 5, 6, 4, 3, 0},
	         {"DST.ini: DSTStartRule \"300,6,10,02:00" + range + "5,6,10,02:00 is used",
	          "DST.ini: DSTEndRule \"-1,6,4,03:00" + range + "5,6,4,03:00 is used"}},
	        {"all three, in the file's order of keys",
	         "DSTEndRule=1,6,4\r\nDSTStartRule=1,6,10,2:60\r\nDefaultRule=Sommerzeit\r\n",
	         {0, 1, 6, 10, 2, 59, 1, 6, 4, 3, 0},
	         {"DST.ini: DefaultRule \"Sommerzeit" + mode,
	          "DST.ini: DSTStartRule \"1,6,10,2:60" + range + "1,6,10,02:59 is used",
	          "DST.ini: DSTEndRule \"1,6,4" + form + "1,6,4,03:00 is used"}},
	        {"values read whole",
	         "DefaultRule=User Defined\r\nDSTStartRule= 5, 6, 3, 2:00 \r\nDSTEndRule=\r\n",
	         {2, 5, 6, 3, 2, 0, 1, 6, 4, 3, 0},
	         {}},
	        {"the words in any case", "DefaultRule=FIRMWARE\r\n", kDefaults, {}},
	        {"no keys", "; nothing\r\n", kDefaults, {}},
	};
	const std::string log = "/ProgramFiles/Settings/Wyvex.log";
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		put(kIni, c.file);
		// Each case reads the whole log, so lines of the previous case have to go before the
		// plug-in is started again.
		remove(log);
		sim::unloadPlugin();
		start();
		EXPECT_EQ(rule(), c.rule);
		// Each load reports again: the start and a reload.
		call("loadINISettings");
		EXPECT_EQ(rule(), c.rule);
		std::vector<std::string> lines;
		// No log file counts as no lines, which is what the cases with readable values expect.
		std::istringstream text(get(log).value_or(""));
		for (std::string line; std::getline(text, line);) {
			// A log line is 20 characters of prefix, the message and a CR; getline has already
			// taken the LF. Hence the substring from 20 with size - 21 characters, and the minimum
			// of 21 that keeps this subtraction from wrapping around.
			ASSERT_GE(line.size(), 21u);
			EXPECT_EQ(line.back(), '\r');
			lines.push_back(line.substr(20, line.size() - 21));
		}
		// The messages are expected twice, once from the start and once from the reload. Their
		// order counts: DefaultRule, start, end, even in the case whose file lists the keys the
		// other way round.
		std::vector<std::string> expected = c.lines;
		expected.insert(expected.end(), c.lines.begin(), c.lines.end());
		EXPECT_EQ(lines, expected);
	}
}

// Load looks in the Settings folder and then in ProgramFiles. The copy in the application folder
// does not count here, although the save does take it as a base text.
TEST_F(Plugin, LoadSearchesSettingsThenProgramFiles)
{
	const std::string europe = "DefaultRule=Europe\r\n", manual = "DefaultRule=Manual\r\n";
	Rule europeRule = kDefaults, manualRule = kDefaults;
	europeRule.mode = 1;
	manualRule.mode = 2;
	struct Case {
		const char *name;
		const char *settings, *app, *programFiles;
		Rule rule;
	} cases[] = {
	        {"no file", nullptr, nullptr, nullptr, kDefaults},
	        {"only in the application folder: ignored", nullptr, "DefaultRule=Europe\r\n",
	         nullptr, kDefaults},
	        {"only in ProgramFiles", nullptr, nullptr, "DefaultRule=Europe\r\n", europeRule},
	        {"Settings wins", "DefaultRule=Manual\r\n", "DefaultRule=Europe\r\n",
	         "DefaultRule=Europe\r\n", manualRule},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// The demo disk ships a DST.ini and the previous case may have left copies, so all three
		// places are emptied before this case's files are written. A null pointer in the case
		// means no file there.
		remove(kIni);
		remove("/ProgramFiles/Settings/Chronavel/DST.ini");
		remove("/ProgramFiles/DST.ini");
		if (c.settings)
			put(kIni, c.settings);
		if (c.app)
			put("/ProgramFiles/Settings/Chronavel/DST.ini", c.app);
		if (c.programFiles)
			put("/ProgramFiles/DST.ini", c.programFiles);
		sim::unloadPlugin();
		start();
		EXPECT_EQ(rule(), c.rule);
		// Loading works in other folders on the way, and the plug-in has to be back in the one it
		// was started in.
		EXPECT_EQ(sim::currentDir(), "/ProgramFiles");
	}
}

TEST_F(Plugin, ReloadRestoresTheFileAndTheWorkingDefaults)
{
	// The file gives only part of the rule: no time for the start and no end rule at all. Those
	// fields must come from the defaults on every load.
	put(kIni, "DefaultRule=Europe\r\nDSTStartRule=5,6,3\r\n");
	start();
	const Rule loaded = {1, 5, 6, 3, 2, 0, 1, 6, 4, 3, 0};
	EXPECT_EQ(rule(), loaded);
	// Every field gets a value that differs from the loaded one. If a reload left fields that the
	// file lacks untouched, the 4s and 3s would still show in the time and the end rule.
	setRule({2, 4, 4, 4, 4, 4, 3, 3, 3, 3, 3});
	call("loadINISettings");
	EXPECT_EQ(rule(), loaded);
	EXPECT_EQ(sim::currentDir(), "/ProgramFiles");
}

// The Settings folder cannot be entered: load and save use the folder the
// program was started in.
TEST_F(Plugin, WithoutTheSettingsFolderTheStartFolderIsUsed)
{
	// Takes the whole folder with the language file, fonts and shipped DST.ini, so the copy in
	// ProgramFiles written next is the only rule file left.
	fs::remove_all(root + "/ProgramFiles/Settings");
	put("/ProgramFiles/DST.ini", "; here\r\nDefaultRule=Europe\r\n");
	start();
	EXPECT_EQ(rule().mode, 1);
	*sym<byte>("currentMode") = 2;
	call("saveINISettings");
	EXPECT_EQ(get("/ProgramFiles/DST.ini"),
	          "; here\r\nDefaultRule=Manual\r\nDSTStartRule=1,6,10,02:00\r\nDSTEndRule=1,6,4,"
	          "03:00\r\n");
	// The save must fall back to the start folder and not create the missing one.
	EXPECT_FALSE(fs::exists(root + "/ProgramFiles/Settings"));
}

// ---- saving DST.ini ------------------------------------------------------

TEST_F(Plugin, SaveWritesTheRuleIntoTheBaseText)
{
	// The result goes to the Settings folder wherever the base text was found, in the order
	// Settings, application folder, ProgramFiles. Existing keys are replaced on their line in the
	// standard spelling, missing ones are appended at the end, and a last line without an end gets
	// one first. Other lines stay. A mode of 7 has no word and is written as Firmware.
	struct Case {
		const char *name;
		std::optional<std::string> settings, app, programFiles;
		Rule rule;
		std::string expected;
	} cases[] = {
	        {"shipped file, edited",
	         kShipped,
	         std::nullopt,
	         std::nullopt,
	         {1, 5, 6, 3, 2, 0, 5, 6, 10, 3, 0},
	         "; Daylight-saving rules for Chronavel: ordinal,weekday,month,hh:mm (weekday 0 is "
	         "Monday)\r\nDefaultRule=Europe\r\nDSTStartRule=5,6,3,02:00\r\nDSTEndRule=5,6,10,"
	         "03:"
	         "00\r\n"},
	        {"no file anywhere", std::nullopt, std::nullopt, std::nullopt, kDefaults,
	         "DefaultRule=Firmware\r\nDSTStartRule=1,6,10,02:00\r\nDSTEndRule=1,6,4,03:00\r\n"},
	        {"keys in another case, other lines, a missing key",
	         "# my rules\r\n[DST]\r\ndefaultrule=Europe\r\nextra=1\r\ndststartrule=1,1,1,01:01",
	         std::nullopt,
	         std::nullopt,
	         {2, 2, 3, 4, 5, 6, 1, 2, 11, 23, 59},
	         "# my rules\r\n[DST]\r\nDefaultRule=Manual\r\nextra=1\r\nDSTStartRule=2,3,4,05:06"
	         "\r\nDSTEndRule=1,2,11,23:59\r\n"},
	        {"a mode out of range writes Firmware",
	         "DefaultRule=Europe\r\n",
	         std::nullopt,
	         std::nullopt,
	         {7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
	         "DefaultRule=Firmware\r\nDSTStartRule=0,0,0,00:00\r\nDSTEndRule=0,0,0,00:00\r\n"},
	        {"base from the application folder", std::nullopt,
	         "; app copy\r\nDefaultRule=X\r\n", "; pf copy\r\n", kDefaults,
	         "; app "
	         "copy\r\nDefaultRule=Firmware\r\nDSTStartRule=1,6,10,02:00\r\nDSTEndRule=1,6,"
	         "4,03:00\r\n"},
	        {"base from ProgramFiles", std::nullopt, std::nullopt, "; pf copy\r\n", kDefaults,
	         "; pf copy\r\nDefaultRule=Firmware\r\nDSTStartRule=1,6,10,02:00\r\nDSTEndRule=1,6,"
	         "4,03:00\r\n"},
	        {"Settings over the others", "; settings copy\r\n", "; app copy\r\n",
	         "; pf copy\r\n", kDefaults,
	         "; settings "
	         "copy\r\nDefaultRule=Firmware\r\nDSTStartRule=1,6,10,02:00\r\nDSTEndRule="
	         "1,6,4,03:00\r\n"},
	};
	const std::string app = "/ProgramFiles/Settings/Chronavel/DST.ini",
	                  pf = "/ProgramFiles/DST.ini";
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		for (const std::string &p : {std::string(kIni), app, pf})
			remove(p);
		if (c.settings)
			put(kIni, *c.settings);
		if (c.app)
			put(app, *c.app);
		if (c.programFiles)
			put(pf, *c.programFiles);
		sim::unloadPlugin();
		start();
		// The rule is set after the start because loading at start-up would overwrite it.
		setRule(c.rule);
		// Counted after the start, so that the comparison below covers the save alone and not what
		// the plug-in keeps for its whole run.
		long blocks = sim::mem().liveBlocks;
		call("saveINISettings");
		EXPECT_EQ(get(kIni), c.expected);
		// The copies that served as a base or were passed over must stay as they were; where the
		// case had none, get returns nullopt and a newly created file would fail the comparison.
		EXPECT_EQ(get(app), c.app);
		EXPECT_EQ(get(pf), c.programFiles);
		EXPECT_FALSE(fs::exists(root + kIni + ".tmp"));
		EXPECT_FALSE(fs::exists(root + kIni + ".new"));
		EXPECT_EQ(sim::currentDir(), "/ProgramFiles");
		EXPECT_EQ(sim::mem().liveBlocks, blocks);
		EXPECT_EQ(sim::openFiles(), 0);
	}
}

// A rule file that is a link to a file outside the disk is neither read nor
// written, and nothing of its text lands on the disk.
TEST_F(Plugin, RuleFileLinkedOutOfTheDiskIsNeitherReadNorWritten)
{
	// base is the temporary folder itself, not the disk root inside it, so the link target lies
	// where the plug-in's disk does not reach.
	const std::string outside = base + "/outside.ini";
	const std::string secret =
	        "DefaultRule=User "
	        "Defined\r\nDSTStartRule=5,3,7,04:30\r\nDSTEndRule=4,2,9,05:45\r\n";
	std::ofstream(outside, std::ios::binary) << secret;
	// The shipped file has to go first, since a link cannot be created over an existing name.
	remove(kIni);
	fs::create_symlink(outside, root + kIni);
	start();
	EXPECT_EQ(rule(), kDefaults);
	// A save and then a load, so that text copied by the save into a file on the disk would be
	// picked up by the load or found by the scan below.
	call("saveINISettings");
	call("loadINISettings");
	EXPECT_EQ(rule(), kDefaults);
	std::ifstream in(outside, std::ios::binary);
	EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), secret);
	for (const auto &e : fs::recursive_directory_iterator(root)) {
		// is_regular_file follows links, so the link to the outside file would count as regular
		// and its text would be found. Only real files on the disk are searched.
		if (!e.is_regular_file() || e.is_symlink())
			continue;
		std::ifstream f(e.path(), std::ios::binary);
		std::string bytes((std::istreambuf_iterator<char>(f)), {});
		EXPECT_EQ(bytes.find("04:30"), std::string::npos) << e.path();
	}
}

// Each host file call of the save fails once, at each place the save makes
// it: after the next load DST.ini is the old or the new file, complete, never
// missing or cut, and nothing of the save is left beside it.
TEST_F(Plugin, SaveUnderAFailingHostCallNeverLosesTheFile)
{
	// Both texts share the comment and the extra line and differ in all three keys, so a file put
	// together from parts of both equals neither.
	const std::string oldFile =
	        "; keep this comment\r\nDefaultRule=Europe\r\nDSTStartRule=5,6,3,02:00"
	        "\r\nDSTEndRule=5,6,10,03:00\r\nUser=line\r\n";
	const std::string newFile =
	        "; keep this comment\r\nDefaultRule=Manual\r\nDSTStartRule=1,2,3,04:05"
	        "\r\nDSTEndRule=2,3,4,05:06\r\nUser=line\r\n";
	const Rule edited = {2, 1, 2, 3, 4, 5, 2, 3, 4, 5, 6};
	put(kIni, oldFile);
	start();
	const sim::FileOp ops[] = {sim::FileOp::Open,      sim::FileOp::Read,   sim::FileOp::Write,
	                           sim::FileOp::Seek,      sim::FileOp::Create, sim::FileOp::Delete,
	                           sim::FileOp::ChangeDir, sim::FileOp::Len,    sim::FileOp::Exist,
	                           sim::FileOp::Close};
	int failures = 0;
	bool sawNew = false;
	for (sim::FileOp op : ops) {
		// n is the number of the call that fails. It counts up without a fixed end, because the
		// number of calls a save makes is not known here; the loop stops at the first n the save
		// no longer reaches.
		for (int n = 1;; n++) {
			SCOPED_TRACE(testing::Message() << "op " << int(op) << " call " << n);
			// Every round begins with the old file, no leftovers and the edited rule, as the
			// previous round may have saved and its reload has overwritten the globals.
			put(kIni, oldFile);
			remove(std::string(kIni) + ".tmp");
			remove(std::string(kIni) + ".new");
			setRule(edited);
			// The counter runs on over all rounds, so only its growth during the save tells
			// whether the nth call took place. It has to be read before the reload adds calls of
			// its own.
			int before = sim::fileOpCalls(op);
			sim::failFileOp(op, n);
			call("saveINISettings");
			bool reached = sim::fileOpCalls(op) - before >= n;
			// Disarms the failure before the reload; an n the save did not reach could otherwise
			// hit the load.
			sim::failFileOp(op, 0);
			call("loadINISettings");

			std::optional<std::string> now = get(kIni);
			ASSERT_TRUE(now.has_value());
			EXPECT_TRUE(*now == oldFile || *now == newFile) << *now;
			// Remembers that at least one save got through. Without this a save that does nothing
			// would pass all the checks above.
			sawNew |= *now == newFile;
			EXPECT_FALSE(fs::exists(root + kIni + ".tmp"));
			EXPECT_FALSE(fs::exists(root + kIni + ".new"));
			if (!reached)
				break;
			failures++;
		}
	}
	// Guards the test itself: if the failures were not injected, each loop would end at once and
	// nothing would have been tested.
	EXPECT_GT(failures, 10);
	EXPECT_TRUE(sawNew);
}

// Any bytes as DST.ini: the loaded rule is within its bounds, and a save
// after it leaves a file behind.
TEST_F(Plugin, RandomRuleFilesLoadWithinBounds)
{
	static const char pieces[][16] = {"DefaultRule=",
	                                  "DSTStartRule=",
	                                  "DSTEndRule=",
	                                  "#",
	                                  ";",
	                                  "\r\n",
	                                  "\n",
	                                  ",",
	                                  ":",
	                                  "Europe",
	                                  "manual",
	                                  "9",
	                                  "0",
	                                  "12",
	                                  "255",
	                                  "300",
	                                  " ",
	                                  "\x10",
	                                  "\xc3\xa9"};
	// Upper limits in the order of kRuleFields. Only these are checked, as the load has no lower
	// ones and the fields are unsigned bytes.
	const int bounds[11] = {2, 5, 6, 12, 23, 59, 5, 6, 12, 23, 59};
	// A fixed seed gives the same sequence on each run, so a failure can be repeated by the round
	// number in the trace.
	std::mt19937 rng(2025);
	start();
	for (int round = 0; round < 150; round++) {
		SCOPED_TRACE(round);
		std::string file;
		int n = int(rng() % 40);
		// Four draws in five take a piece of the syntax and one a random byte, which may also be
		// zero. Purely random bytes would hardly ever form a key and so would not get as far as
		// the number parsing.
		for (int i = 0; i < n; i++)
			file += rng() % 5 ? pieces[rng() % std::size(pieces)]
			                  : std::string(1, char(rng()));
		put(kIni, file);
		call("loadINISettings");
		Rule r = rule();
		const int *values = &r.mode;
		for (int i = 0; i < 11; i++)
			EXPECT_LE(values[i], bounds[i]) << kRuleFields[i];
		call("saveINISettings");
		EXPECT_TRUE(get(kIni).has_value());
	}
	EXPECT_EQ(sim::openFiles(), 0);
}

// A file of lines, each with a key at its start (perhaps disabled, perhaps a
// longer key ending in one) or without any: what a save writes loads back as
// the rule that was saved, and the lines without keys stay as they were.
// (A key written inside another key's value is found there, by the file's
// syntax; such files are left out here.)
TEST_F(Plugin, RuleFilesRoundTrip)
{
	static const char keys[][16] = {"DefaultRule=", "DSTStartRule=", "DSTEndRule="};
	// The empty prefix stands three times to make active keys more frequent. The others disable
	// the line, indent it, or turn the key into the end of a longer one, which a save must not
	// mistake for its own.
	static const char prefixes[][8] = {"", "", "", "#", ";", " ", "My", "[x]"};
	static const char values[][16] = {"Europe",      "manual",       "EUROPE", "",
	                                  "1,2,3,04:05", "9,9,13,25:61", "5,6",    "x",
	                                  "255",         " 1,1,1,01:01"};
	static const char ends[][4] = {"\r\n", "\n", "\r"};
	std::mt19937 rng(7);
	start();
	for (int round = 0; round < 150; round++) {
		SCOPED_TRACE(round);
		std::string file;
		std::vector<std::string> plain;
		int lines = int(rng() % 8);
		for (int i = 0; i < lines; i++) {
			std::string line;
			if (rng() % 3) {
				line = std::string(prefixes[rng() % std::size(prefixes)]) +
				       keys[rng() % std::size(keys)] +
				       values[rng() % std::size(values)];
			} else {
				// Lines without a key are remembered, because the save has to carry them over
				// unchanged.
				line = "; note " + std::to_string(rng() % 1000);
				plain.push_back(line);
			}
			file += line + ends[rng() % std::size(ends)];
		}
		// Drops one byte in about half the files: CR LF becomes a lone CR, and a single CR or LF
		// disappears. The save then has to end that line before it can append a key.
		if (rng() % 2 && !file.empty())
			file.pop_back(); // a last line without its end
		put(kIni, file);
		call("loadINISettings");
		// Each field is drawn from its whole valid range, including 0 for ordinal and month, so
		// the load has nothing to lower and the saved rule must come back exactly.
		Rule r = {int(rng() % 3),  int(rng() % 6),  int(rng() % 7), int(rng() % 13),
		          int(rng() % 24), int(rng() % 60), int(rng() % 6), int(rng() % 7),
		          int(rng() % 13), int(rng() % 24), int(rng() % 60)};
		setRule(r);
		call("saveINISettings");
		// Clears the globals, so that the rule compared below can only have come from the file.
		setRule({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
		call("loadINISettings");
		std::string saved = *get(kIni);
		EXPECT_EQ(rule(), r) << saved;
		for (const std::string &line : plain)
			EXPECT_NE(saved.find(line), std::string::npos) << line;
	}
	EXPECT_EQ(sim::openFiles(), 0);
}

// The load and the save with the plug-in's folder stack full (their own push
// saves nothing) and with one slot free (theirs is the last that fits, so the
// INI engine's inside it saves nothing): the entries below stay as they were,
// a bracket whose push saved goes back to the folder it started in, and the
// save still writes into the settings folder.
TEST_F(Plugin, LoadAndSaveTakeNoFolderTheyDidNotSave)
{
	// One folder for each stack entry, so that an entry overwritten or out of place shows in the
	// comparison.
	for (int i = 0; i < TAPDIR_DEPTH; i++)
		fs::create_directories(root + "/Work/" + std::to_string(i));
	fs::create_directories(root + "/Work/caller");
	start();
	// The plug-in's own functions are used, not the simulator's, because the stack filled here is
	// the plug-in's.
	auto changeDir =
	        reinterpret_cast<int (*)(const char *)>(sim::pluginSymbol("HDD_ChangeDir"));
	auto push = reinterpret_cast<int (*)()>(sim::pluginSymbol("HDD_TAP_PushDir"));
	auto save = reinterpret_cast<int (*)()>(sim::pluginSymbol("saveINISettings"));
	int32_t *depth = sym<int32_t>("TAPDirStackDepth");
	// With an array of TAPDIR_SLOT characters as the type, the pointer steps from one slot to the
	// next, and the vectors below get one string per entry.
	auto *stack = sym<char[TAPDIR_SLOT]>("TAPDirStack");
	ASSERT_TRUE(changeDir && push && save && depth && stack);
	// Goes up before each save, so the first writes Europe and the second Manual. Each save has to
	// change the file, and a result left over from the first cannot pass for the second.
	int mode = 0;
	for (int filled : {TAPDIR_DEPTH, TAPDIR_DEPTH - 1}) {
		for (const char *function : {"loadINISettings", "saveINISettings"}) {
			SCOPED_TRACE(std::string(function) + " over " + std::to_string(filled) +
			             " entries");
			*depth = -1;
			// The depth is the index of the top entry and -1 means empty, so after this loop it
			// stands at filled - 1.
			for (int i = 0; i < filled; i++) {
				ASSERT_EQ(changeDir(("/Work/" + std::to_string(i)).c_str()), 1);
				ASSERT_EQ(push(), 1);
			}
			// This folder is not on the stack. Getting back to it is possible only through the
			// entry the load or save pushed itself, while a pop without a push of its own would
			// end in one of the numbered folders.
			ASSERT_EQ(changeDir("/Work/caller"), 1);
			const std::vector<std::string> before(stack, stack + filled);
			if (std::string(function) == "saveINISettings") {
				*sym<byte>("currentMode") = byte(++mode);
				EXPECT_EQ(save(), 1);
				EXPECT_NE(get(kIni)->find(mode == 1 ? "DefaultRule=Europe"
				                                    : "DefaultRule=Manual"),
				          std::string::npos);
			} else {
				call(function);
			}
			// Depth and contents both have to match: a surplus pop would lower the depth, and a
			// pop followed by a push could restore it with another folder in the slot.
			EXPECT_EQ(*depth, filled - 1);
			EXPECT_EQ(std::vector<std::string>(stack, stack + *depth + 1), before);
			// With the stack full the function could not save the caller's folder, so where it
			// ends is left open and only the entries are checked.
			if (filled < TAPDIR_DEPTH)
				EXPECT_EQ(sim::currentDir(), "/Work/caller");
		}
	}
	// The caller's folder was current when the saves began; a file here would mean that a save
	// wrote before changing to the settings folder.
	EXPECT_FALSE(fs::exists(root + "/Work/caller/DST.ini"));
}

} // namespace settingstest
