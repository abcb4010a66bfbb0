// The loader and tapsim: plug-ins are opened and checked like the firmware
// does, events reach whatever the TAP table slot holds, and tapsim's command
// line and report say what happened.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "sim.h"
#include "tapsim_support.h"

// Tests of the simulated receiver's plug-in loader, and of the key names and demo disk that go
// with it. The Loader tests go through reset with a Config, loadPlugin and callMain in that order,
// then send events and read the outcome from the plug-in's own variables, looked up by symbol
// name, or from the console and memory counters. What a plug-in can find is set by the Config, so
// it has to be given at the reset before the load. The Keys and DemoDisk tests start no plug-in:
// they check return values and files in a temporary folder.
extern char **environ;

namespace fs = std::filesystem;

namespace
{

using namespace e2e;

const std::string kFixtures = FIXTURE_DIR;
const std::string kProbe = kFixtures + "/probe.tap";

// The symbol carries no type, so T must match the variable's declaration in the plug-in. The
// result refers to the variable itself: a test can keep it across events and watch it change, or
// write through it to steer the plug-in.
template <typename T> T &pluginVar(const char *name)
{
	void *p = sim::pluginSymbol(name);
	EXPECT_NE(p, nullptr) << name;
	return *static_cast<T *>(p);
}

// Returns void because the ASSERT macros leave a function without a value. A main that stays
// resident returns 1, so a test of the other outcome has to load the probe itself.
void startProbe(const sim::Config &cfg = sim::Config())
{
	sim::reset(cfg);
	std::string error;
	ASSERT_TRUE(sim::loadPlugin(kProbe, nullptr, &error)) << error;
	ASSERT_EQ(sim::callMain(), 1);
}

// ---- Loading ----------------------------------------------------------------

// The probe leaks a block on purpose; the host takes it back after each test
// so that a leak checker sees only real leaks.
struct Loader : ::testing::Test {
	// Also runs when an ASSERT cut the test short, so the next test does not start with this one's
	// plug-in loaded.
	void TearDown() override
	{
		sim::unloadPlugin();
		sim::reset(sim::Config());
	}
};

TEST_F(Loader, ReadsTheHeaderRecordsOfAPlugin)
{
	sim::reset(sim::Config());
	sim::PluginInfo info;
	std::string error;
	ASSERT_TRUE(sim::loadPlugin(kProbe, &info, &error)) << error;
	EXPECT_EQ(info.name, "Loader probe");
	EXPECT_EQ(info.description, "Answers the loader's tests");
	EXPECT_EQ(info.author, "Probe author");
	EXPECT_EQ(info.etc, "Jan  2 2025");
	// Before TAP_Main the slot holds the handler __TAP_Init_ handed over.
	ASSERT_NE(sim::currentTapTask(), nullptr);
	EXPECT_EQ((void *)sim::currentTapTask()->eventHandler,
	          sim::pluginSymbol("TAP_EventHandler"));

	// The real plug-in is loaded with the probe still in place, and info is reused: the name and
	// description expected below differ from the probe's, so they must come from this second load.
	ASSERT_TRUE(sim::loadPlugin(PLUGIN_PATH, &info, &error)) << error;
	EXPECT_EQ(info.name, "Chronavel v0.05");
	EXPECT_EQ(info.description, "Configure DST.INI");
	EXPECT_FALSE(info.etc.empty());
}

TEST_F(Loader, RefusesFilesThatAreNotPlugins)
{
	TempDir tmp;
	fs::create_directory(tmp / "folder.tap");
	// Three bytes, one short of the four-byte ELF magic. An octal escape ends after three digits,
	// so the E stays a letter; in a hex escape it would be taken as another digit.
	writeFile(tmp / "short.tap", "\177EL");
	// The header of a shared object for the other side: the receiver's
	// processor here, and this machine's on the receiver's.
#ifdef __mips__
	const char foreign[20] = {'\177', 'E', 'L', 'F', 2, 1, 1, 0, 0,  0,
	                          0,      0,   0,   0,   0, 0, 3, 0, 62, 0};
	const std::string kForeignSays =
	        "built for x86-64, but this tapsim runs plug-ins for 32-bit MIPS";
#else
	const char foreign[20] = {'\177', 'E', 'L', 'F', 1, 1, 1, 0, 0, 0,
	                          0,      0,   0,   0,   0, 0, 3, 0, 8, 0};
	const std::string kForeignSays =
	        "built for 32-bit MIPS little-endian (mipsel), but this tapsim runs plug-ins for "
	        "x86-64: this is the receiver build's file";
#endif
	// The length is passed explicitly because the array holds zeros: built from the pointer alone,
	// the string would end at the first of them, after 7 bytes. With the padding the file has 20 +
	// 64 = 84 bytes, so it is not refused for being short.
	writeFile(tmp / "foreign.tap",
	          std::string(foreign, sizeof foreign) + std::string(64, '\0'));
	struct Case {
		std::string file, says;
	} cases[] = {
	        {kFixtures + "/noheader.tap", "no header record __tap_Header__"},
	        {kFixtures + "/badmagic.tap", "wrong header magic \"TFAPMIPX\""},
	        {kFixtures + "/badvalue.tap", "wrong header value 17, expected 16"},
	        {kFixtures + "/notelf.tap", "not an ELF shared object"},
	        {tmp / "short.tap", "not an ELF shared object"},
	        {tmp / "missing.tap", "No such file"},
	        {tmp / "folder.tap", "not a regular file"},
	        {tmp / "foreign.tap", kForeignSays},
	};
	for (const Case &c : cases) {
		sim::reset(sim::Config());
		std::string error;
		sim::PluginInfo info;
		EXPECT_FALSE(sim::loadPlugin(c.file, &info, &error)) << c.file;
		// Searching backwards from position 0 can match only at the start, so this checks that the
		// message begins with the file's path; the reason may stand anywhere after it.
		EXPECT_EQ(error.rfind(c.file + ": ", 0), 0u) << error;
		EXPECT_NE(error.find(c.says), std::string::npos) << error;
		// A refused file is not started, and nothing of it is left to call.
		EXPECT_TRUE(sim::console().empty()) << c.file;
		EXPECT_EQ(sim::pluginSymbol("__TAP_Init_"), nullptr) << c.file;
		// The slot itself still exists here, as the default Config leaves the TAP table in; it is
		// the handler in it that must be null.
		EXPECT_EQ(sim::currentTapTask()->eventHandler, nullptr) << c.file;
		EXPECT_EQ(sim::callMain(), 0);
		// An event that nobody handles comes back as its first parameter, here the key code.
		EXPECT_EQ(sim::sendKey(RKEY_Ok), uint32_t(RKEY_Ok));
	}
}

// ---- Events -----------------------------------------------------------------

struct SeenEvent {
	// Global because the slot takes a plain function pointer, which cannot carry a test's own
	// state. A test clears it before installing testHandler.
	int calls = 0;
	word event = 0;
	dword param1 = 0, param2 = 0;
} seen;

// The return value is neither 0 nor a parameter the test sends, so getting it back from sendEvent
// proves that this handler answered.
dword testHandler(word event, dword param1, dword param2)
{
	seen.calls++;
	seen.event = event;
	seen.param1 = param1;
	seen.param2 = param2;
	return 0x5EE17;
}

TEST_F(Loader, DeliversEachEventToWhatTheSlotHoldsNow)
{
	startProbe();
	int &events = pluginVar<int>("probeEvents");
	// An undelivered event would return 0x11 as well, so the counter on the next line is what
	// shows that the probe received it.
	EXPECT_EQ(sim::sendEvent(EVT_IDLE, 0x11, 0x22), 0x11u);
	EXPECT_EQ(events, 1);
	EXPECT_EQ(pluginVar<dword>("probeLastParam2"), 0x22u);

	// A handler put into the slot from outside is called instead.
	TapEventHandlerFn original = sim::currentTapTask()->eventHandler;
	seen = SeenEvent();
	sim::currentTapTask()->eventHandler = testHandler;
	EXPECT_EQ(sim::sendEvent(EVT_KEY, RKEY_Left, 7), 0x5EE17u);
	EXPECT_EQ(seen.calls, 1);
	EXPECT_EQ(seen.event, EVT_KEY);
	EXPECT_EQ(seen.param1, dword(RKEY_Left));
	EXPECT_EQ(seen.param2, 7u);
	EXPECT_EQ(events, 1);
	// Has to be back before the Blue key is sent, since the probe's own handler is what installs
	// the hook.
	sim::currentTapTask()->eventHandler = original;

	// A hook the plug-in itself installs there sees every later event.
	EXPECT_EQ(sim::sendKey(RKEY_Blue), 0u);
	EXPECT_NE((void *)sim::currentTapTask()->eventHandler, (void *)original);
	sim::idle(3);
	EXPECT_EQ(pluginVar<int>("probeHookCalls"), 3);
	// One idle at the start, the Blue key, and three idles that the hook passes on: 1 + 1 + 3 = 5.
	// The Left key went to testHandler and is not counted, and the hook counts 3 because Blue
	// arrived before it was in place.
	EXPECT_EQ(events, 5);
}

// With no slot to read the handler from, the loader must go on calling the one it was given at
// initialisation: one key and two idles make 3 events.
TEST_F(Loader, KeepsTheHandlerItselfWithoutATapTable)
{
	sim::Config cfg;
	cfg.without = {FW_SYM_TAP_TASK};
	startProbe(cfg);
	EXPECT_EQ(sim::currentTapTask(), nullptr);
	EXPECT_EQ(sim::sendKey(RKEY_Ok), 0u);
	sim::idle(2);
	EXPECT_EQ(pluginVar<int>("probeEvents"), 3);
}

TEST_F(Loader, StopsDeliveringAfterTapExit)
{
	startProbe();
	int &events = pluginVar<int>("probeEvents");
	sim::sendKey(RKEY_Right);
	EXPECT_FALSE(sim::exited());
	sim::sendKey(RKEY_Exit);
	EXPECT_TRUE(sim::exited());
	// Right and Exit both reached the probe. The key and the five idles that follow must leave the
	// count at 2, and the key comes back unhandled as its own code.
	EXPECT_EQ(events, 2);
	EXPECT_EQ(sim::sendKey(RKEY_Ok), uint32_t(RKEY_Ok));
	sim::idle(5);
	EXPECT_EQ(events, 2);
	// The plug-in stays readable after it ended.
	EXPECT_EQ(pluginVar<byte>("currentMode"), 2);
}

TEST_F(Loader, DeliversNothingWhenTapMainDoesNotStayResident)
{
	sim::reset(sim::Config());
	std::string error;
	ASSERT_TRUE(sim::loadPlugin(kProbe, nullptr, &error)) << error;
	// Must be set between the load and callMain, as TAP_Main's return value depends on it;
	// startProbe would run main too early and expect 1.
	pluginVar<int>("probeResident") = 0;
	EXPECT_EQ(sim::callMain(), 0);
	EXPECT_EQ(sim::sendKey(RKEY_Ok), uint32_t(RKEY_Ok));
	sim::idle(2);
	EXPECT_EQ(pluginVar<int>("probeEvents"), 0);
}

TEST_F(Loader, CapturesConsoleAndCountsWhatThePluginLeaves)
{
	startProbe();
	std::vector<std::string> console = sim::console();
	ASSERT_FALSE(console.empty());
	EXPECT_EQ(console[0], "probe: main");
	// Main has run but no event was sent, so the one block of 100 bytes still allocated comes from
	// starting the probe.
	EXPECT_EQ(sim::mem().liveBlocks, 1);
	EXPECT_EQ(sim::mem().liveBytes, 100);
}

TEST_F(Loader, FirmwareObjectsLeftOutAreNotFoundByThePlugin)
{
	const char *const symbols[] = {FW_SYM_TIME_INFO, FW_SYM_TAP_TASK, FW_SYM_CUR_TAP_TASK,
	                               FW_SYM_OSD_INFO, FW_SYM_CONVERT_UTF8};
	// Each round hides one symbol and checks the lines of all five, so that hiding one is also
	// shown to leave the other four in place.
	for (const char *without : symbols) {
		sim::Config cfg;
		cfg.without = {without};
		startProbe(cfg);
		std::vector<std::string> console = sim::console();
		for (const char *s : symbols) {
			// Compared as strings: two char pointers would compare addresses instead of names.
			bool present = std::string(s) != without;
			std::string line =
			        std::string("probe: ") + s + (present ? " present" : " absent");
			EXPECT_TRUE(contains(console, line)) << line;
		}
	}
}

// ---- Key names and the demo disk ---------------------------------------------

TEST(Keys, NamesAndHexCodes)
{
	// Spelled exactly as keyName returns them, since each name must survive the way to its code
	// and back. The inner loop compares each code with those before it, so no two names share one.
	const char *const names[] = {"Left",     "Right",   "Up",     "Down",   "Ok",
	                             "Exit",     "Record",  "Green",  "Recall", "PageUp",
	                             "PageDown", "Red",     "Yellow", "Blue",   "White",
	                             "VolUp",    "VolDown", "ChUp",   "ChDown", "Ab"};
	std::vector<uint32_t> codes;
	for (const char *name : names) {
		uint32_t code = 0;
		ASSERT_TRUE(sim::parseKey(name, &code)) << name;
		ASSERT_NE(sim::keyName(code), nullptr) << name;
		EXPECT_STREQ(sim::keyName(code), name);
		for (uint32_t other : codes)
			EXPECT_NE(code, other) << name;
		codes.push_back(code);
	}
	// Names match in any case but must be complete, with no trailing space; numbers need the 0x
	// prefix and may be codes without a name. 0xFFFFFFFF is the largest that fits, and one more
	// must be refused, not wrapped round to 0.
	struct Case {
		const char *text;
		bool ok;
		uint32_t code;
	} cases[] = {
	        {"left", true, RKEY_Left},
	        {"PAGEDOWN", true, RKEY_PageDown},
	        {"oK", true, RKEY_Ok},
	        {"0x10048", true, RKEY_VolDown},
	        {"0X1000b", true, RKEY_Recall},
	        {"0x12345", true, 0x12345},
	        {"0xFFFFFFFF", true, 0xFFFFFFFF},
	        {"0x100000000", false, 0},
	        {"0x", false, 0},
	        {"0x1g", false, 0},
	        {"10048", false, 0},
	        {"", false, 0},
	        {"Lef", false, 0},
	        {"Left ", false, 0},
	};
	for (const Case &c : cases) {
		// A marker value: a refused text must leave the caller's variable as it was.
		uint32_t code = 0xDEAD;
		EXPECT_EQ(sim::parseKey(c.text, &code), c.ok) << c.text;
		EXPECT_EQ(code, c.ok ? c.code : 0xDEAD) << c.text;
	}
	EXPECT_EQ(sim::keyName(0x12345), nullptr);
	// An extra bit makes it a different code, so the lookup must compare the whole value and not
	// mask it down to Left.
	EXPECT_EQ(sim::keyName(RKEY_Left | 0x20000), nullptr);
}

TEST(DemoDisk, LaysOutTheReceiversFolders)
{
	TempDir tmp;
	std::string data = tmp / "data";
	fs::create_directories(data + "/fonts");
	writeFile(data + "/DST.ini", "DefaultRule=1\r\n");
	writeFile(data + "/Chronavel.lng", "lng");
	writeFile(data + "/fonts/Calibri_12.ufnt", "font");
	writeFile(data + "/fonts/notes.txt", "not a font");
	std::string error;
	// The parent folder does not exist yet, so the lay-out has to create it too.
	std::string disk = tmp / "deep/disk";
	ASSERT_TRUE(sim::makeDemoDisk(disk, data, kProbe, &error)) << error;
	EXPECT_EQ(readFile(disk + "/ProgramFiles/Settings/DST.ini"), "DefaultRule=1\r\n");
	EXPECT_EQ(readFile(disk + "/ProgramFiles/Settings/Chronavel.lng"), "lng");
	// The data folder has no such file, and the lay-out succeeds all the same: the file is
	// optional.
	EXPECT_FALSE(fs::exists(disk + "/ProgramFiles/Settings/FirmwareTMS.dat"));
	EXPECT_EQ(readFile(disk + "/ProgramFiles/Settings/Fonts/Calibri_12.ufnt"), "font");
	EXPECT_FALSE(fs::exists(disk + "/ProgramFiles/Settings/Fonts/notes.txt"));
	// The plug-in gets this fixed name on the disk, whatever its source file is called.
	EXPECT_EQ(readFile(disk + "/ProgramFiles/Chronavel.tap"), readFile(kProbe));

	// Only a new folder is laid out, and a failed lay-out leaves nothing.
	EXPECT_FALSE(sim::makeDemoDisk(disk, data, "", &error));
	EXPECT_NE(error.find("already exists"), std::string::npos) << error;
	// The data is good here and only the plug-in file is missing; even so no partly filled folder
	// may remain.
	EXPECT_FALSE(sim::makeDemoDisk(tmp / "other", data, tmp / "none.tap", &error));
	EXPECT_FALSE(fs::exists(tmp / "other"));
	EXPECT_FALSE(sim::makeDemoDisk(tmp / "other", tmp / "nodata", "", &error));
	EXPECT_FALSE(fs::exists(tmp / "other"));
	writeFile(tmp / "file", "");
	// The parent is a regular file, so no folder can be created below it.
	EXPECT_FALSE(sim::makeDemoDisk(tmp / "file/disk", data, "", &error));
}

TEST(DemoDisk, TakesTheRepositoryDataByDefault)
{
	TempDir tmp;
	std::string error;
	std::string disk = tmp / "disk";
	ASSERT_TRUE(sim::makeDemoDisk(disk, &error)) << error;
	EXPECT_TRUE(fs::is_directory(disk + "/ProgramFiles/Settings/Fonts"));
	for (const char *name : {"DST.ini", "Chronavel.lng", "FirmwareTMS.dat"}) {
		std::string from = std::string(TEST_DATA_DIR) + "/" + name;
		std::string to = disk + "/ProgramFiles/Settings/" + name;
		// The data folder may lack one of these files; the disk must then lack it too, and
		// contents are compared only where the source exists.
		EXPECT_EQ(fs::exists(to), fs::exists(from)) << name;
		if (fs::exists(from))
			EXPECT_EQ(readFile(to), readFile(from)) << name;
	}
}

} // namespace
