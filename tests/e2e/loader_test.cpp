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

extern char **environ;

namespace fs = std::filesystem;

namespace
{

const std::string kFixtures = FIXTURE_DIR;
const std::string kProbe = kFixtures + "/probe.tap";

struct TempDir {
	fs::path path;
	TempDir()
	{
		std::string templ = (fs::temp_directory_path() / "loader-test-XXXXXX").string();
		path = mkdtemp(&templ[0]);
	}
	~TempDir()
	{
		std::error_code ec;
		fs::remove_all(path, ec);
	}
	std::string operator/(const std::string &name) const
	{
		return (path / name).string();
	}
};

std::string readFile(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	std::ostringstream s;
	s << in.rdbuf();
	return s.str();
}

void writeFile(const std::string &path, const std::string &text)
{
	std::ofstream(path, std::ios::binary) << text;
}

bool contains(const std::vector<std::string> &lines, const std::string &line)
{
	for (const std::string &l : lines)
		if (l == line)
			return true;
	return false;
}

template <typename T> T &pluginVar(const char *name)
{
	void *p = sim::pluginSymbol(name);
	EXPECT_NE(p, nullptr) << name;
	return *static_cast<T *>(p);
}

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

	ASSERT_TRUE(sim::loadPlugin(PLUGIN_PATH, &info, &error)) << error;
	EXPECT_EQ(info.name, "Chronavel v0.04");
	EXPECT_EQ(info.description, "Configure DST.INI");
	EXPECT_FALSE(info.etc.empty());
}

TEST_F(Loader, RefusesFilesThatAreNotPlugins)
{
	TempDir tmp;
	fs::create_directory(tmp / "folder.tap");
	writeFile(tmp / "short.tap", "\177EL");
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
	};
	for (const Case &c : cases) {
		sim::reset(sim::Config());
		std::string error;
		sim::PluginInfo info;
		EXPECT_FALSE(sim::loadPlugin(c.file, &info, &error)) << c.file;
		EXPECT_EQ(error.rfind(c.file + ": ", 0), 0u) << error;
		EXPECT_NE(error.find(c.says), std::string::npos) << error;
		// A refused file is not started, and nothing of it is left to call.
		EXPECT_TRUE(sim::console().empty()) << c.file;
		EXPECT_EQ(sim::pluginSymbol("__TAP_Init_"), nullptr) << c.file;
		EXPECT_EQ(sim::currentTapTask()->eventHandler, nullptr) << c.file;
		EXPECT_EQ(sim::callMain(), 0);
		EXPECT_EQ(sim::sendKey(RKEY_Ok), uint32_t(RKEY_Ok));
	}
}

// ---- Events -----------------------------------------------------------------

struct SeenEvent {
	int calls = 0;
	word event = 0;
	dword param1 = 0, param2 = 0;
} seen;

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
	sim::currentTapTask()->eventHandler = original;

	// A hook the plug-in itself installs there sees every later event.
	EXPECT_EQ(sim::sendKey(RKEY_Blue), 0u);
	EXPECT_NE((void *)sim::currentTapTask()->eventHandler, (void *)original);
	sim::idle(3);
	EXPECT_EQ(pluginVar<int>("probeHookCalls"), 3);
	EXPECT_EQ(events, 5);
}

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
	EXPECT_EQ(sim::mem().liveBlocks, 1);
	EXPECT_EQ(sim::mem().liveBytes, 100);
}

TEST_F(Loader, FirmwareObjectsLeftOutAreNotFoundByThePlugin)
{
	const char *const symbols[] = {FW_SYM_TIME_INFO, FW_SYM_TAP_TASK, FW_SYM_CUR_TAP_TASK,
	                               FW_SYM_OSD_INFO, FW_SYM_CONVERT_UTF8};
	for (const char *without : symbols) {
		sim::Config cfg;
		cfg.without = {without};
		startProbe(cfg);
		std::vector<std::string> console = sim::console();
		for (const char *s : symbols) {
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
		uint32_t code = 0xDEAD;
		EXPECT_EQ(sim::parseKey(c.text, &code), c.ok) << c.text;
		EXPECT_EQ(code, c.ok ? c.code : 0xDEAD) << c.text;
	}
	EXPECT_EQ(sim::keyName(0x12345), nullptr);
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
	std::string disk = tmp / "deep/disk";
	ASSERT_TRUE(sim::makeDemoDisk(disk, data, kProbe, &error)) << error;
	EXPECT_EQ(readFile(disk + "/ProgramFiles/Settings/DST.ini"), "DefaultRule=1\r\n");
	EXPECT_EQ(readFile(disk + "/ProgramFiles/Settings/Chronavel.lng"), "lng");
	EXPECT_FALSE(fs::exists(disk + "/ProgramFiles/Settings/FirmwareTMS.dat"));
	EXPECT_EQ(readFile(disk + "/ProgramFiles/Settings/Fonts/Calibri_12.ufnt"), "font");
	EXPECT_FALSE(fs::exists(disk + "/ProgramFiles/Settings/Fonts/notes.txt"));
	EXPECT_EQ(readFile(disk + "/ProgramFiles/Chronavel.tap"), readFile(kProbe));

	// Only a new folder is laid out, and a failed lay-out leaves nothing.
	EXPECT_FALSE(sim::makeDemoDisk(disk, data, "", &error));
	EXPECT_NE(error.find("already exists"), std::string::npos) << error;
	EXPECT_FALSE(sim::makeDemoDisk(tmp / "other", data, tmp / "none.tap", &error));
	EXPECT_FALSE(fs::exists(tmp / "other"));
	EXPECT_FALSE(sim::makeDemoDisk(tmp / "other", tmp / "nodata", "", &error));
	EXPECT_FALSE(fs::exists(tmp / "other"));
	writeFile(tmp / "file", "");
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
		EXPECT_EQ(fs::exists(to), fs::exists(from)) << name;
		if (fs::exists(from))
			EXPECT_EQ(readFile(to), readFile(from)) << name;
	}
}

// ---- tapsim ------------------------------------------------------------------

struct Result {
	int status = -1;
	std::string out, err;
};

Result spawn(std::vector<std::string> args, const TempDir &tmp)
{
	std::vector<char *> argv;
	for (std::string &a : args)
		argv.push_back(&a[0]);
	argv.push_back(nullptr);
	std::string outFile = tmp / "stdout", errFile = tmp / "stderr";
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
	                                 0644);
	posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
	                                 0644);
	pid_t pid = 0;
	Result r;
	int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	if (rc != 0)
		return r;
	int status = 0;
	waitpid(pid, &status, 0);
	r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	r.out = readFile(outFile);
	r.err = readFile(errFile);
	return r;
}

Result tapsim(const std::vector<std::string> &args, const TempDir &tmp)
{
	std::vector<std::string> argv;
	std::istringstream emulator(TAPSIM_EMULATOR);
	for (std::string w; emulator >> w;)
		argv.push_back(w);
	argv.push_back(TAPSIM_PATH);
	argv.insert(argv.end(), args.begin(), args.end());
	return spawn(argv, tmp);
}

// The report as Python's json module reads it: one "path=value" per leaf,
// values in JSON with non-ASCII escaped, "path#=n" for array lengths.
std::map<std::string, std::string> readReport(const std::string &path, const TempDir &tmp)
{
	const char *script = "import json, sys\n"
	                     "def walk(p, v):\n"
	                     "    if isinstance(v, dict):\n"
	                     "        for k, x in v.items(): walk(p + [k], x)\n"
	                     "    elif isinstance(v, list):\n"
	                     "        print('.'.join(p) + '#=' + str(len(v)))\n"
	                     "        for i, x in enumerate(v): walk(p + [str(i)], x)\n"
	                     "    else: print('.'.join(p) + '=' + json.dumps(v))\n"
	                     "walk([], json.load(open(sys.argv[1], encoding='utf-8')))\n";
	Result r = spawn({PYTHON_EXECUTABLE, "-c", script, path}, tmp);
	EXPECT_EQ(r.status, 0) << r.err;
	std::map<std::string, std::string> fields;
	std::istringstream lines(r.out);
	for (std::string line; std::getline(lines, line);) {
		size_t eq = line.find('=');
		fields[line.substr(0, eq)] = line.substr(eq + 1);
	}
	return fields;
}

std::vector<std::string> consoleOf(std::map<std::string, std::string> &report)
{
	std::vector<std::string> lines;
	for (int i = 0; i < std::stoi(report["console#"]); i++)
		lines.push_back(report["console." + std::to_string(i)]);
	return lines;
}

TEST(Tapsim, RunsAKeySequenceAndReports)
{
	TempDir tmp;
	std::string disk = tmp / "disk", report = tmp / "report.json";
	Result r = tapsim({"--disk", disk, "--now", "2025-12-31 23:59:30", "--without",
	                   FW_SYM_OSD_INFO, "--keys", "Right right 0x1003d Exit Left", "--report",
	                   report, kProbe},
	                  tmp);
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_NE(r.out.find("Loader probe"), std::string::npos) << r.out;
	EXPECT_EQ(readFile(disk + "/ProgramFiles/Chronavel.tap"), readFile(kProbe));

	auto rep = readReport(report, tmp);
	EXPECT_EQ(rep["plugin.name"], "\"Loader probe\"");
	EXPECT_EQ(rep["plugin.description"], "\"Answers the loader's tests\"");
	EXPECT_EQ(rep["plugin.author"], "\"Probe author\"");
	EXPECT_EQ(rep["plugin.date"], "\"Jan  2 2025\"");
	EXPECT_EQ(rep["resident"], "true");
	EXPECT_EQ(rep["exited"], "true");
	// The start tick, three keys with their ticks, then Exit: Left never
	// reaches the plug-in.
	EXPECT_EQ(rep["events"], "14");
	std::vector<std::string> console = consoleOf(rep);
	EXPECT_TRUE(contains(console, "\"probe: _osdInfo absent\""));
	EXPECT_TRUE(contains(console, "\"probe: _timeInfo present\""));
	EXPECT_TRUE(contains(console, "\"probe: key 0x1003d at 2025-12-31 23:59:30\""));
	EXPECT_TRUE(contains(console, "\"probe: key 0x10017 at 2025-12-31 23:59:30\""));
	EXPECT_FALSE(contains(console, "\"probe: key 0x1000f at 2025-12-31 23:59:30\""));
	EXPECT_EQ(rep["log#"], "0");
	EXPECT_EQ(rep["leaked_blocks"], "1");
	EXPECT_EQ(rep["leaked_bytes"], "100");
	EXPECT_EQ(rep["peak_bytes"], "100");
	EXPECT_EQ(rep["regions_left"], "0");
	EXPECT_EQ(rep["globals.currentMode"], "0");
	EXPECT_EQ(rep["globals.currentEndMonth"], "10");
	EXPECT_EQ(rep["globals.fwDSTZone"], "\"UTC+01:00\"");
	EXPECT_EQ(rep["globals.dstEndString"],
	          "\"quote \\\" backslash \\\\ tab \\t latin-1 \\u00e9 utf-8 \\u00e9\"");
	EXPECT_EQ(rep.count("globals.currentStartWeek"), 0u);
}

TEST(Tapsim, ScriptsWithCommentsIdleTicksAndWaits)
{
	TempDir tmp;
	std::string script = tmp / "keys.txt", report = tmp / "report.json";
	writeFile(script, "# a user's own script\n"
	                  "Ok idle 2   # two more ticks\n"
	                  "wait 90\n"
	                  "\tok\n"
	                  "wait 86400 Ok\n");
	Result r = tapsim({"--disk", tmp / "disk", "--now", "2024-02-28 23:59:30", "--script",
	                   script, "--report", report, kProbe},
	                  tmp);
	ASSERT_EQ(r.status, 0) << r.err;
	auto rep = readReport(report, tmp);
	std::vector<std::string> console = consoleOf(rep);
	EXPECT_TRUE(contains(console, "\"probe: key 0x1001e at 2024-02-28 23:59:30\""));
	EXPECT_TRUE(contains(console, "\"probe: key 0x1001e at 2024-02-29 00:01:00\""));
	EXPECT_TRUE(contains(console, "\"probe: key 0x1001e at 2024-03-01 00:01:00\""));
	EXPECT_EQ(rep["exited"], "false");
	// start, Ok + 3, 2 idle, wait tick, ok + 3, wait tick, Ok + 3, 10 at the end
	EXPECT_EQ(rep["events"], "27");
}

TEST(Tapsim, KeepsTheDiskAndReportsOnlyTheLogLinesOfThisRun)
{
	TempDir tmp;
	std::string disk = tmp / "disk", report = tmp / "report.json";
	for (const char *keys : {"Green Green", "Green"}) {
		Result r =
		        tapsim({"--disk", disk, "--keys", keys, "--report", report, kProbe}, tmp);
		ASSERT_EQ(r.status, 0) << r.err;
	}
	auto rep = readReport(report, tmp);
	EXPECT_EQ(rep["log#"], "1");
	EXPECT_EQ(rep["log.0"], "\"probe: green\"");
	EXPECT_EQ(readFile(disk + "/ProgramFiles/Settings/Wyvex.log"),
	          "probe: green\r\nprobe: green\r\nprobe: green\r\n");
}

TEST(Tapsim, ScreenshotsAfterTheStartAndEachKey)
{
	TempDir tmp;
	if (!sim::writePng(tmp / "probe.png", std::vector<uint32_t>(4), 2, 2))
		GTEST_SKIP() << "this build writes no PNG files";
	std::string shots = tmp / "shots";
	Result r = tapsim({"--disk", tmp / "disk", "--keys", "Down 0x12345", "--png-dir", shots,
	                   "--png", tmp / "end.png", kProbe},
	                  tmp);
	ASSERT_EQ(r.status, 0) << r.err;
	for (const char *name : {"000-start.png", "001-Down.png", "002-0x12345.png"})
		EXPECT_EQ(readFile(shots + "/" + name).substr(0, 4), "\x89PNG") << name;
	EXPECT_EQ(std::distance(fs::directory_iterator(shots), fs::directory_iterator()), 3);
	EXPECT_EQ(readFile(tmp / "end.png").substr(0, 4), "\x89PNG");
}

TEST(Tapsim, RefusesBadCommandLinesWithExitCode2)
{
	TempDir tmp;
	writeFile(tmp / "file", "");
	writeFile(tmp / "script", "Right\nOk Lefty\n");
	struct Case {
		std::vector<std::string> args;
		std::string says;
	} cases[] = {
	        {{"--bogus"}, "unknown option --bogus"},
	        {{"--keys"}, "--keys needs a value"},
	        {{"--keys", "Right Lefty"}, "unknown key \"Lefty\""},
	        {{"--script", tmp / "script"}, ":2: unknown key \"Lefty\""},
	        {{"--script", tmp / "none"}, "cannot read"},
	        {{"--keys", "idle"}, "needs a number"},
	        {{"--now", "2025-02-29 10:00"}, "not a valid date"},
	        {{"--now", "2025-06-01"}, "not a date and time"},
	        {{"--now", "2025-06-01 24:00"}, "not a valid date"},
	        {{"--now", "2025-06-01 12:00:60"}, "not a valid date"},
	        {{"--now", "1899-12-31 12:00"}, "outside the receiver's calendar"},
	        {{"--now", "2038-04-23 00:00"}, "outside the receiver's calendar"},
	        {{"--model", "12x"}, "--model"},
	        {{"--tz-offset", "1440"}, "--tz-offset"},
	        {{"--dst", "yes"}, "--dst"},
	        {{"--without", "_nothing"}, "not a firmware object"},
	        {{"--disk", tmp / "file/disk"}, "cannot lay out the demo disk"},
	        {{"--disk", tmp / "file"}, "is not a folder"},
	        {{"--disk", tmp / "new", kFixtures + "/notelf.tap"}, "not an ELF shared object"},
	        {{"--disk", tmp / "new", kFixtures + "/badmagic.tap"}, "wrong header magic"},
	        {{"--disk", tmp / "new", tmp / "none.tap"}, "none.tap"},
	        {{kProbe, kProbe}, "only one plug-in"},
	};
	for (const Case &c : cases) {
		std::vector<std::string> args = c.args;
		if (c.args[0] != "--disk")
			args.insert(args.begin(), {"--disk", tmp / "disk"});
		Result r = tapsim(args, tmp);
		std::string line = c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : "");
		EXPECT_EQ(r.status, 2) << line;
		EXPECT_EQ(r.err.rfind("tapsim: ", 0), 0u) << line << ": " << r.err;
		EXPECT_NE(r.err.find(c.says), std::string::npos) << line << ": " << r.err;
		EXPECT_EQ(r.out, "") << line;
	}
	// A refused plug-in leaves no half-made disk behind.
	EXPECT_FALSE(fs::exists(tmp / "new"));
	// --help is not an error.
	Result help = tapsim({"--help"}, tmp);
	EXPECT_EQ(help.status, 0);
	EXPECT_NE(help.out.find("usage: tapsim"), std::string::npos);
}

} // namespace
