// tapsim as a plug-in author uses it: runs and reports, contained crashes
// and hangs, exit codes for CI, the remote of each model, fault injection,
// the checks before a run and golden screenshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "calendar.h"
#include "sim.h"
#include "tapsim_support.h"

namespace
{

using namespace e2e;
namespace fs = std::filesystem;

// kProbe below is built from this string, and the globals of one source file are initialised in
// the order they stand, so this one has to stay first.
const std::string kFixtures = FIXTURE_DIR;
const std::string kProbe = kFixtures + "/probe.tap";

TEST(Tapsim, RunsAKeySequenceAndReports)
{
	TempDir tmp;
	std::string disk = tmp / "disk", report = tmp / "report.json";
	// Half a minute before the year ends, so a clock that moved on with the events would show in
	// the times of the key lines below: all of them are expected to carry the start time. The case
	// of a key name does not matter, and a hex code may stand among the names.
	Result r = tapsim({"--disk", disk, "--now", "2025-12-31 23:59:30", "--without",
	                   FW_SYM_OSD_INFO, "--keys", "Right right 0x1003d Exit Left", "--report",
	                   report, kProbe},
	                  tmp);
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_NE(r.out.find("Loader probe"), std::string::npos) << r.out;
	// The plug-in lands on the disk under this one name whatever its own file is called, here
	// probe.tap.
	EXPECT_EQ(readFile(disk + "/ProgramFiles/Chronavel.tap"), readFile(kProbe));

	auto rep = readReport(report, tmp);
	// Values are compared as JSON text, so a string carries its quotes while numbers, true and
	// null do not. A field that is missing reads as an empty string through operator[] and fails
	// the comparison instead of throwing.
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
	// The probe keeps its block past TAP_Exit: a leak, not a live block.
	EXPECT_EQ(rep["leaked.blocks"], "1");
	// The leaked block and the peak have the same 100 bytes: the probe never holds more than this
	// one block at a time.
	EXPECT_EQ(rep["leaked.bytes"], "100");
	EXPECT_EQ(rep["live.blocks"], "0");
	EXPECT_EQ(rep["peak_bytes"], "100");
	// What follows the key on which the plug-in left is listed by name here and also told on
	// stderr, yet the exit code stays 0.
	EXPECT_EQ(rep["keys_unplayed#"], "1");
	EXPECT_EQ(rep["keys_unplayed.0"], "\"Left\"");
	EXPECT_NE(r.err.find("keys not played: Left"), std::string::npos) << r.err;
	EXPECT_EQ(rep["exit_code"], "0");
	EXPECT_EQ(rep["crashed"], "null");
	EXPECT_EQ(rep["hung"], "null");
	EXPECT_EQ(rep["regions_left"], "0");
	EXPECT_EQ(rep["globals.currentMode"], "0");
	EXPECT_EQ(rep["globals.currentEndMonth"], "10");
	EXPECT_EQ(rep["globals.fwDSTZone"], "\"UTC+01:00\"");
	// The last two words hold the same letter in two encodings, and both must be decoded to one
	// character. The backslashes are those json.dumps puts in when readReport prints the value, so
	// they say nothing of how the report itself spells it.
	EXPECT_EQ(rep["globals.dstEndString"],
	          "\"quote \\\" backslash \\\\ tab \\t latin-1 \\u00e9 utf-8 \\u00e9\"");
	// Asked with count, because operator[] would add the field it looks for. The global must be
	// left out of the report, not given with a made-up value.
	EXPECT_EQ(rep.count("globals.currentStartWeek"), 0u);
}

TEST(Tapsim, ScriptsWithCommentsIdleTicksAndWaits)
{
	TempDir tmp;
	// The report's folder is made, as --disk and --png-dir make theirs.
	std::string script = tmp / "keys.txt", report = tmp / "reports/new/report.json";
	// One script for every form: a comment on its own line and one behind keys, a count of idle
	// ticks, a leading tab, a key in lower case, and a wait with a key behind it on the same line.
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
	// The waits move the clock. 23:59:30 and 90 seconds make 00:01:00 on the next day, which is 29
	// February because 2024 is a leap year; 86400 seconds more are one whole day and lead to 1
	// March at the same time.
	EXPECT_TRUE(contains(console, "\"probe: key 0x1001e at 2024-02-28 23:59:30\""));
	EXPECT_TRUE(contains(console, "\"probe: key 0x1001e at 2024-02-29 00:01:00\""));
	EXPECT_TRUE(contains(console, "\"probe: key 0x1001e at 2024-03-01 00:01:00\""));
	// No key of the script leaves the plug-in, so the run ends with it still loaded, after the ten
	// closing ticks counted below. A run that reached TAP_Exit has no such ticks: the test before
	// this one ends at 14 events.
	EXPECT_EQ(rep["exited"], "false");
	// start, Ok + 3, 2 idle, wait tick, ok + 3, wait tick, Ok + 3, 10 at the end
	EXPECT_EQ(rep["events"], "27");
}

// A write past the end of a block shows in the host's guard bytes: tapsim
// reports it with the host's warnings, as it reports a bad free.
TEST(Tapsim, ReportsAWritePastABlocksEndAsItReportsABadFree)
{
	TempDir tmp;
	std::string report = tmp / "report.json";
	Result r = tapsim({"--disk", tmp / "disk", "--keys", "Yellow Record", "--report", report,
	                   kFixtures + "/faults.tap"},
	                  tmp);
	// A host warning alone does not fail a run: both faults happen and the exit code is still 0.
	ASSERT_EQ(r.status, 0) << r.err;
	std::string text = readFile(report);
	// Searched in the raw text with a pattern because the address differs from run to run. [^}]*
	// cannot step over a closing brace, which keeps the call and its arguments within one record.
	EXPECT_TRUE(std::regex_search(
	        text,
	        std::regex(
	                "\"call\": \"TAP_MemFree\"[^}]*\"args\": \"0x[0-9a-f]+, a block of 8 bytes "
	                "written past its end\"")))
	        << text;
	EXPECT_NE(text.find("a block the host did not hand out"), std::string::npos) << text;
}

TEST(Tapsim, KeepsTheDiskAndReportsOnlyTheLogLinesOfThisRun)
{
	TempDir tmp;
	std::string disk = tmp / "disk", report = tmp / "report.json";
	// Three lines reach the log over two runs on one disk. The report is written anew by the
	// second run, which added one line, so log# is 1 while the file holds all three.
	for (const char *keys : {"Green Green", "Green"}) {
		Result r =
		        tapsim({"--disk", disk, "--keys", keys, "--report", report, kProbe}, tmp);
		ASSERT_EQ(r.status, 0) << r.err;
	}
	auto rep = readReport(report, tmp);
	EXPECT_EQ(rep["log#"], "1");
	EXPECT_EQ(rep["log.0"], "\"probe: green\"");
	// The log file ends its lines with CR LF; the report gives them without.
	EXPECT_EQ(readFile(disk + "/ProgramFiles/Settings/Wyvex.log"),
	          "probe: green\r\nprobe: green\r\nprobe: green\r\n");
}

// A replay starts each time from the disk as a session found it: the copy
// is made in a new folder, and neither the source nor a folder of the
// user's is changed.
TEST(Tapsim, StartsOnACopyOfADiskAndLeavesTheSourceAsItWas)
{
	TempDir tmp;
	std::string source = tmp / "source", log = "/ProgramFiles/Settings/Wyvex.log";
	ASSERT_EQ(tapsim({"--disk", source, "--keys", "Green", kProbe}, tmp).status, 0);
	std::string before = readFile(source + log);
	// Twice without --disk, so that a run which wrote into the source, or went on from the copy of
	// the run before, would be seen: each must log its one line and leave the source's log as it
	// was.
	for (int run = 0; run < 2; run++) {
		Result r = tapsim({"--disk-from", source, "--keys", "Green", "--report",
		                   tmp / "report.json", kProbe},
		                  tmp);
		ASSERT_EQ(r.status, 0) << r.err;
		EXPECT_EQ(readReport(tmp / "report.json", tmp)["log.0"], "\"probe: green\"");
		EXPECT_EQ(readFile(source + log), before);
	}
	std::string copy = tmp / "copy";
	ASSERT_EQ(tapsim({"--disk-from", source, "--disk", copy, "--keys", "Green", kProbe}, tmp)
	                  .status,
	          0);
	// The copy starts with the source's line and gets one of its own, which shows that the files
	// were copied and that the run worked on the copy.
	EXPECT_EQ(readFile(copy + log), before + "probe: green\r\n");
	EXPECT_EQ(readFile(source + log), before);

	// An existing --disk is the user's: refused, and left alone.
	Result again = tapsim({"--disk-from", source, "--disk", copy, kProbe}, tmp);
	// The exit code alone would not tell this refusal from another wrong command line, so the
	// message is checked too, and then that the folder's log did not grow.
	EXPECT_EQ(again.status, 2);
	EXPECT_NE(again.err.find("already exists"), std::string::npos) << again.err;
	EXPECT_EQ(readFile(copy + log), before + "probe: green\r\n");
	// A folder that exists but is not laid out like a receiver's disk. It must be refused as a
	// source instead of being copied with whatever it holds.
	fs::create_directories(tmp / "notadisk");
	writeFile(tmp / "notadisk/notes.txt", "mine");
	Result notDisk = tapsim({"--disk-from", tmp / "notadisk", kProbe}, tmp);
	EXPECT_EQ(notDisk.status, 2);
	EXPECT_NE(notDisk.err.find("not a receiver's disk"), std::string::npos) << notDisk.err;
}

TEST(Tapsim, ScreenshotsAfterTheStartAndEachKey)
{
	TempDir tmp;
	// A 2 by 2 picture tried first: writePng returns false in a build without PNG support, and
	// then the test is skipped, not failed.
	if (!sim::writePng(tmp / "probe.png", std::vector<uint32_t>(4), 2, 2))
		GTEST_SKIP() << "this build writes no PNG files";
	std::string shots = tmp / "shots";
	Result r = tapsim({"--disk", tmp / "disk", "--keys", "Down 0x12345", "--png-dir", shots,
	                   "--png", tmp / "end.png", kProbe},
	                  tmp);
	ASSERT_EQ(r.status, 0) << r.err;
	// A shot is named by a counter of three digits and the key as it was written, so a hex code
	// gives a hex name; number 000 is the screen after the start, before any key.
	for (const char *name : {"000-start.png", "001-Down.png", "002-0x12345.png"})
		EXPECT_EQ(readFile(shots + "/" + name).substr(0, 4), "\x89PNG") << name;
	// Exactly these three files: the ticks between the keys give no pictures, and the one that
	// --png asks for goes elsewhere.
	EXPECT_EQ(std::distance(fs::directory_iterator(shots), fs::directory_iterator()), 3);
	EXPECT_EQ(readFile(tmp / "end.png").substr(0, 4), "\x89PNG");
}

TEST(Tapsim, RefusesBadCommandLinesWithExitCode2)
{
	TempDir tmp;
	writeFile(tmp / "file", "");
	// The wrong name stands on the second line, behind a good key, so the message has to count
	// lines to say ":2:".
	writeFile(tmp / "script", "Right\nOk Lefty\n");
	// args is the command line apart from a --disk that the loop may add, and says a part of the
	// expected message. Many cases sit just past a limit: 29 February in 2025, hour 24, second 60,
	// an offset of 1440, a tolerance of 256. Others are slips near a real name, where a suggestion
	// is expected, and "Zebra", which is near none.
	struct Case {
		std::vector<std::string> args;
		std::string says;
	} cases[] = {
	        {{"--bogus"}, "unknown option --bogus"},
	        {{"--keys"}, "--keys needs a value"},
	        {{"--keys", "Right Lefty"}, "unknown key \"Lefty\""},
	        {{"--script", tmp / "script"}, ":2: unknown key \"Lefty\""},
	        {{"--script", tmp / "none"}, "cannot read"},
	        {{"--script", tmp.path.string()},
	         "cannot read " + tmp.path.string() + ": is a folder"},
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
	        {{"--keys", "Down Rigth"}, "unknown key \"Rigth\": did you mean Right?"},
	        {{"--keys", "pageup okk"}, "did you mean Ok?"},
	        {{"--keys", "Zebra"}, "unknown key \"Zebra\" (see --help)"},
	        {{"--install", tmp / "none.lng"},
	         "--install " + tmp / "none.lng" + ": no such file"},
	        {{"--fail", "open"}, "\"open\" is not OP:N"},
	        {{"--fail", "rename:1"}, "is not OP:N with OP one of open read"},
	        {{"--fail", "open:0"}, "--fail open"},
	        {{"--fail-alloc", "x"}, "--fail-alloc"},
	        {{"--timeout", "0"}, "--timeout"},
	        {{"--tolerance", "256"}, "--tolerance"},
	        {{"--update-golden"}, "--update-golden needs --compare"},
	        {{"--compare", tmp / "none"}, "--compare needs the shots"},
	        {{"--compare", tmp / "none", "--png", tmp / "x.png"}, "no such folder"},
	        {{"--png", tmp / "none/x.png"}, "no folder"},
	        {{"--report", tmp.path.string()}, "is a folder"},
	        {{"--png-dir", tmp / "file/sub"}, "cannot make the folder"},
	        {{"--data", tmp / "none"}, "--data " + tmp / "none" + ": no such folder"},
	        {{"--data", tmp / "data"},
	         "missing DST.ini Chronavel.lng FirmwareTMS.dat fonts/Calibri_10.ufnt"},
	};
	// Left empty, so that --data gets past the check for a missing folder and has to name the
	// files it lacks. The table above holds only its path, so making it here is early enough.
	fs::create_directories(tmp / "data");
	for (const Case &c : cases) {
		std::vector<std::string> args = c.args;
		// A case that does not begin with --disk gets one inside tmp, so that no run falls back on
		// a disk outside the test's folder. The others bring their own, as the disk is what they
		// are about or must not be made.
		if (c.args[0] != "--disk")
			args.insert(args.begin(), {"--disk", tmp / "disk"});
		Result r = tapsim(args, tmp);
		std::string line = c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : "");
		EXPECT_EQ(r.status, 2) << line;
		// rfind with position 0 looks only at the start, so nothing may be printed ahead of the
		// program's name.
		EXPECT_EQ(r.err.rfind("tapsim: ", 0), 0u) << line << ": " << r.err;
		EXPECT_NE(r.err.find(c.says), std::string::npos) << line << ": " << r.err;
		// A refused command line writes to stderr alone; a script that reads stdout gets nothing
		// it could take for a result.
		EXPECT_EQ(r.out, "") << line;
	}
	// A refused plug-in leaves no half-made disk behind.
	EXPECT_FALSE(fs::exists(tmp / "new"));
	// --help is not an error.
	Result help = tapsim({"--help"}, tmp);
	// The help goes to stdout with code 0, the reverse of the refusals above on both counts.
	EXPECT_EQ(help.status, 0);
	EXPECT_NE(help.out.find("usage: tapsim"), std::string::npos);
	// Every option with its default, the choices, the exit codes.
	for (const char *part :
	     {"--fail-on-leak", "--expect-exit", "--timeout MS", "(default 10000)", "--tolerance N",
	      "(default 0x5A01)", "12 ru", "19 bg", "0x5A04   Chronavel Demo S2 Compact",
	      "Exit codes: 0", "8 a shot differs", FW_SYM_CONVERT_UTF8})
		EXPECT_NE(help.out.find(part), std::string::npos) << part;
}

// Each range the help gives is the range the option takes: both ends are
// taken and the values just outside refused, so that the help cannot
// promise what the check refuses or keep quiet about what it lets through.
TEST(Tapsim, EachOptionTakesTheRangeItsHelpGives)
{
	TempDir tmp;
	Result help = tapsim({"--help"}, tmp);
	ASSERT_EQ(help.status, 0);
	// Each option's text, its continuation lines joined.
	std::map<std::string, std::string> text;
	std::istringstream lines(help.out);
	std::string option;
	for (std::string l; std::getline(lines, l);) {
		// The layout of the help is relied on here: an option starts after two blanks, and its
		// name ends at the next blank, so "  --model ID" is stored under "--model". Text that goes
		// on is indented by 24 blanks.
		if (l.rfind("  --", 0) == 0) {
			option = l.substr(2, l.find(' ', 2) - 2);
			text[option] = l;
		} else if (!option.empty() && l.rfind(std::string(24, ' '), 0) == 0) {
			text[option] += " " + l.substr(24);
		} else {
			// Any other line, such as a heading or an empty one, closes the option, so that a
			// table further down is not added to the text of the last option and searched for its
			// range.
			option.clear();
		}
	}
	// --list-models lets a taken value end with code 0 and without a plug-in, while a refused
	// value gives 2. Any other code means that something else went wrong and is reported instead
	// of being counted as a refusal.
	auto accepts = [&](const std::string &option, const std::string &value) {
		Result r = tapsim({"--disk", tmp / "disk", option, value, "--list-models"}, tmp);
		EXPECT_TRUE(r.status == 0 || r.status == 2) << option << " " << value << r.err;
		return r.status == 0;
	};
	// Two numbers, decimal or hex, with "to" between them. The first must follow a blank, a
	// bracket or a comma, so the tail of a date such as 2000-01-01 is no match; the calendar of
	// --now has a check of its own below.
	const std::regex range("[ (,](-?[0-9]+|0x[0-9A-F]+) to (-?[0-9]+|0x[0-9A-F]+)[ ),;]");
	std::vector<std::string> ranged;
	for (const auto &[name, t] : text) {
		std::smatch m;
		if (!std::regex_search(t, m, range))
			continue;
		ranged.push_back(name);
		// Base 0 reads both "255" and "0x5A01". The ends are passed on as the help spells them;
		// the values one below and one above are given in decimal, also for an option whose range
		// is in hex.
		long long lo = std::stoll(m[1], nullptr, 0), hi = std::stoll(m[2], nullptr, 0);
		EXPECT_TRUE(accepts(name, m[1])) << t;
		EXPECT_TRUE(accepts(name, m[2])) << t;
		EXPECT_FALSE(accepts(name, std::to_string(lo - 1))) << t;
		EXPECT_FALSE(accepts(name, std::to_string(hi + 1))) << t;
	}
	// Without this list a help text in another wording would match nothing and the loop above
	// would pass without having tried a single option.
	for (const char *name :
	     {"--model", "--language", "--tz-offset", "--timeout", "--tolerance"})
		EXPECT_NE(std::find(ranged.begin(), ranged.end(), name), ranged.end())
		        << name << " gives no range: " << text[name];

	// The receiver's calendar, from its first day to its last.
	std::smatch m;
	// Six groups: 1 to 3 are the first day, 4 to 6 the last.
	const std::regex days(
	        "([0-9]{4})-([0-9]{2})-([0-9]{2}) to ([0-9]{4})-([0-9]{2})-([0-9]{2})");
	ASSERT_TRUE(std::regex_search(text["--now"], m, days)) << text["--now"];
	// at is the group where a date begins and step a number of days. The way through the day
	// number carries over the ends of months and years, so day(1, -1) is the day before the first
	// even when that one is a 1 January.
	auto day = [&](int at, int step) {
		int64_t mjd = sim::mjdFromCivil(std::stoi(m[at]), unsigned(std::stoi(m[at + 1])),
		                                unsigned(std::stoi(m[at + 2]))) +
		              step;
		int y = 0, mo = 0, d = 0;
		sim::civilFromMjd(mjd, &y, &mo, &d);
		char s[16];
		std::snprintf(s, sizeof s, "%04d-%02d-%02d", y, mo, d);
		return std::string(s);
	};
	// Checked to the second: midnight of the first day and 23:59:59 of the last are taken, the
	// seconds on either side of them are not.
	EXPECT_TRUE(accepts("--now", day(1, 0) + " 00:00"));
	EXPECT_FALSE(accepts("--now", day(1, -1) + " 23:59:59"));
	EXPECT_TRUE(accepts("--now", day(4, 0) + " 23:59:59"));
	EXPECT_FALSE(accepts("--now", day(4, 1) + " 00:00"));
}

std::string fixture(const std::string &name)
{
	return kFixtures + "/" + name + ".tap";
}

// An empty part is found in every text, so a case whose says is "" makes no demand on the message.
bool has(const std::string &text, const std::string &part)
{
	return text.find(part) != std::string::npos;
}

// The report's text as scripts that read it line by line have always found
// it: the fields one to a line, the lists of lines and records one item to
// a line below their name (inside a record, on a line of its own), the rest
// on one line.
TEST(Tapsim, TheReportIsLaidOutAsReadersFindIt)
{
	TempDir tmp;
	std::string report = tmp / "report.json";
	// The run crashes on Ok with Left still to come, which fills the crash record and the list of
	// keys not played; live has to be null, while the second half of the test sees it as a record.
	Result r = tapsim({"--disk", tmp / "disk", "--keys", "Ok Left", "--report", report,
	                   kFixtures + "/nullderef.tap"},
	                  tmp);
	ASSERT_EQ(r.status, 3) << r.err;
	std::string text = readFile(report);
	// The raw text is searched, since a JSON reader would accept any layout. Each piece stops
	// where a value begins that depends on the build or the run, such as an address in the
	// backtrace.
	for (const char *part :
	     {"{\n  \"exit_code\": 3,\n  \"outcome\": \"crashed\",\n  \"plugin\": {\"name\": "
	      "\"Broken\", \"description\": \"Fails on Ok, as tapsim's tests need\", "
	      "\"author\": \"Test author\", \"date\": \"Jan  2 2025\"},\n  \"resident\": true,\n",
	      "\n  \"exit_calls\": null,\n",
	      "\n  \"crashed\": {\"signal\": 11, \"name\": \"SIGSEGV (Segmentation fault)\", "
	      "\"event\": ",
	      ", \"call\": \"TAP_EventHandler\", \"key\": \"Ok\",\n    \"backtrace\": [\n      \"",
	      "\"\n    ]},\n  \"hung\": null,\n  \"console\": [\n    \"broken: main\",\n    \"",
	      "\"\n  ],\n  \"log\": [],\n  \"live\": null,\n",
	      "\n  \"keys_unplayed\": [\"Left\"],\n  \"golden\": null,\n  \"output_errors\": [],\n"
	      "  \"globals\": {}\n}\n"})
		EXPECT_NE(text.find(part), std::string::npos) << part << "\nnot in\n" << text;

	if (!sim::writePng(tmp / "probe.png", std::vector<uint32_t>(4), 2, 2))
		GTEST_SKIP() << "this build writes no PNG files";
	// The folder of golden pictures exists but is empty, so both shots, of the start and of Green,
	// fail and the list of failures has records whose layout can be checked.
	fs::create_directories(tmp / "golden");
	r = tapsim({"--disk", tmp / "disk2", "--keys", "Green", "--png-dir", tmp / "shots",
	            "--compare", tmp / "golden", "--report", report, kProbe},
	           tmp);
	ASSERT_EQ(r.status, 8) << r.err;
	text = readFile(report);
	for (const std::string &part :
	     {std::string("\n  \"log\": [\n    \"probe: green\"\n  ],\n  \"live\": {\"blocks\": "),
	      std::string("\n  \"shots\": [\n    {\"file\": \"") + tmp / "shots/000-start.png" +
	              "\", \"event\": 1, \"osd_empty\": ",
	      std::string("\n  \"golden\": {\"dir\": \"") + tmp / "golden" +
	              "\", \"tolerance\": 0, \"compared\": 2, \"updated\": 0,\n    \"failures\": "
	              "[\n      {\"shot\": \"" +
	              tmp / "shots/000-start.png" + "\", \"golden\": \"",
	      std::string("\"}\n    ]},\n  \"output_errors\": [],\n  \"globals\": {\n    "
	                  "\"currentMode\": "),
	      std::string("\n  },\n  \"file_calls\": "),
	      std::string("\n  \"file_op_calls\": {\"open\": "),
	      std::string("\n  \"power_cut\": null,\n  \"host_warnings\": []\n}\n")})
		EXPECT_NE(text.find(part), std::string::npos) << part << "\nnot in\n" << text;
}

// Each fault of a plug-in ends the run with its own exit code and a complete
// report: the console up to the fault, where it happened, and what is left.
TEST(Tapsim, BrokenPluginsEndWithTheirExitCodeAndACompleteReport)
{
	// One line per run with the keys Right Ok Left. The start is event 1, Right and its three
	// ticks are 2 to 5, so Ok comes as event 6, where most of these plug-ins fail. Two of them
	// appear with and without an option: the leak and the second TAP_Exit are always reported, but
	// turn into a failure only when asked for.
	struct Case {
		std::string plugin;
		std::vector<std::string> options;
		int status;
		std::map<std::string, std::string> fields; // report fields that must match
		std::string says;                          // on stderr
	} cases[] = {
	        {"nullderef",
	         {},
	         3,
	         {{"outcome", "\"crashed\""},
	          {"crashed.signal", "11"},
	          {"crashed.event", "6"},
	          {"crashed.call", "\"TAP_EventHandler\""},
	          {"crashed.key", "\"Ok\""},
	          {"events", "6"},
	          {"live", "null"},
	          {"console#", "3"},
	          {"console.2", "\"broken: Ok\""},
	          {"keys_unplayed#", "1"},
	          {"keys_unplayed.0", "\"Left\""}},
	         "the plug-in crashed: SIGSEGV"},
	        {"endless",
	         {"--timeout", "300"},
	         5,
	         {{"outcome", "\"hung\""},
	          {"hung.event", "6"},
	          {"hung.call", "\"TAP_EventHandler\""},
	          {"hung.key", "\"Ok\""},
	          {"crashed", "null"},
	          {"console.2", "\"broken: Ok\""}},
	         "ran longer than 300 ms"},
	        {"mainderef",
	         {},
	         3,
	         {{"crashed.event", "0"},
	          {"crashed.call", "\"TAP_Main\""},
	          {"crashed.key", "null"},
	          {"resident", "false"},
	          {"events", "0"},
	          {"console.0", "\"broken: main\""},
	          {"keys_unplayed#", "3"}},
	         "in TAP_Main, event 0"},
	        {"leak",
	         {"--fail-on-leak"},
	         6,
	         {{"leaked.blocks", "1"},
	          {"leaked.bytes", "64"},
	          {"live.blocks", "0"},
	          {"keys_unplayed.0", "\"Left\""}},
	         "keys not played: Left"},
	        {"leak", {}, 0, {{"leaked.blocks", "1"}, {"exited", "true"}}, ""},
	        {"doubleexit",
	         {"--expect-exit"},
	         7,
	         {{"exit_calls", "2"}, {"exited", "true"}},
	         "called TAP_Exit 2 times"},
	        {"doubleexit", {}, 0, {{"exit_calls", "2"}}, ""},
	        {"probe",
	         {"--expect-exit", "--fail-on-leak"},
	         7,
	         {{"exited", "false"}, {"live.blocks", "1"}, {"leaked.blocks", "0"}},
	         ""},
	};
	// A folder for each case, so that no disk or report of an earlier case can stand in for one
	// that a broken run did not write.
	for (const Case &c : cases) {
		TempDir tmp;
		std::vector<std::string> args = {"--disk",   tmp / "disk",
		                                 "--keys",   "Right Ok Left",
		                                 "--report", tmp / "report.json"};
		args.insert(args.end(), c.options.begin(), c.options.end());
		args.push_back(fixture(c.plugin));
		Result r = tapsim(args, tmp);
		std::string name = c.plugin + " " + (c.options.empty() ? "" : c.options[0]);
		EXPECT_EQ(r.status, c.status) << name << ": " << r.err;
		EXPECT_TRUE(has(r.err, c.says)) << name << ": " << r.err;
		auto rep = readReport(tmp / "report.json", tmp);
		// The code is checked twice, as the process gave it and as the report states it, because a
		// script may read either.
		EXPECT_EQ(rep["exit_code"], std::to_string(c.status)) << name;
		for (const auto &f : c.fields)
			EXPECT_EQ(rep[f.first], f.second) << name << ": " << f.first;
	}
}

// The first line of broken.cpp after line after that holds text, from the
// source itself.
int brokenLine(const std::string &text, int after = 0)
{
	// Two steps up from this source file lies the folder that holds fixtures. The path is the one
	// the compiler was given, so the sources must still be there when the test runs.
	std::ifstream in(std::filesystem::path(__FILE__).parent_path().parent_path() /
	                 "fixtures/broken.cpp");
	std::string line;
	for (int n = 1; std::getline(in, line); n++)
		if (n > after && has(line, text))
			return n;
	// No line has the number 0: a text that is gone from the source makes the test look for
	// "broken.cpp:0" and fail.
	return 0;
}

// The backtrace names the plug-in's own functions, the static one from the
// file's symbol table, from the fault outwards, each with its source line
// where the plug-in has debug information.
TEST(Tapsim, ACrashOrHangShowsWhereInThePlugin)
{
	// inner is the function that fails and innerLines the places its line may be given as;
	// callerLine is where it was called from and is empty when not to be checked.
	struct Case {
		const char *plugin, *fault, *inner;
		std::vector<std::string> innerLines; // "" for a plug-in without debug information
		std::string callerLine;
	};
	// The line numbers are looked up and not written down, so an edit of the fixture does not
	// break the test. A call is searched for only behind the BROKEN_KIND line of its own variant,
	// since the plain text might be met earlier in the file.
	const Case cases[] = {
	        {"nullderef",
	         "crashed",
	         "writeThroughNull",
	         {"broken.cpp:" + std::to_string(brokenLine("*brokenTarget = 1;"))},
	         "broken.cpp:" + std::to_string(brokenLine("writeThroughNull();",
	                                                   brokenLine("BROKEN_KIND == 0")))},
	        // The loop's jump may belong to either line.
	        {"endless",
	         "hung",
	         "spinForever",
	         {"broken.cpp:" + std::to_string(brokenLine("for (;;)")),
	          "broken.cpp:" + std::to_string(brokenLine("brokenSpins++"))},
	         "broken.cpp:" + std::to_string(brokenLine("spinForever();",
	                                                   brokenLine("BROKEN_KIND == 1")))},
	        {"nodebug", "crashed", "writeThroughNull", {""}, ""},
	};
	for (const Case &c : cases) {
		TempDir tmp;
		// The limit of 300 ms is there for the plug-in that never returns; the two that crash end
		// long before it.
		Result r = tapsim({"--disk", tmp / "disk", "--keys", "Ok", "--timeout", "300",
		                   "--report", tmp / "report.json", fixture(c.plugin)},
		                  tmp);
		auto rep = readReport(tmp / "report.json", tmp);
		std::string fault = c.fault;
		// With no backtrace the field is empty and std::stoi below would throw, so the case stops
		// here with its name.
		ASSERT_NE(rep[fault + ".backtrace#"], "") << c.plugin;
		std::string frames;
		for (int i = 0; i < std::stoi(rep[fault + ".backtrace#"]); i++)
			frames += rep[fault + ".backtrace." + std::to_string(i)] + "\n";
		// Frame 0 is the innermost one. The reference stays good while rep is used further, as a
		// std::map does not move its entries.
		const std::string &top = rep[fault + ".backtrace.0"];
		EXPECT_TRUE(has(top, c.inner)) << frames;
		EXPECT_TRUE(has(top, std::string(c.plugin) + ".tap+0x")) << frames;
		if (c.innerLines[0].empty()) {
			// Without debug information no frame may claim a source line, and the innermost must
			// end at the bracket, with nothing between it and the closing quote of the JSON
			// string.
			EXPECT_FALSE(has(frames, ".cpp:")) << frames;
			EXPECT_TRUE(has(top, ")\"")) << frames;
		} else {
			// The quote behind the line number makes the match exact: without it "broken.cpp:12"
			// would also be found in "broken.cpp:123".
			EXPECT_TRUE(std::any_of(
			        c.innerLines.begin(), c.innerLines.end(),
			        [&](const std::string &l) { return has(top, l + "\""); }))
			        << frames;
		}
#ifndef __mips__
		// The cross build's unwinder does not walk out of the fault's frame.
		EXPECT_TRUE(has(frames, "TAP_EventHandler")) << frames;
		if (!c.callerLine.empty())
			EXPECT_TRUE(has(frames, c.callerLine + "\"")) << frames;
#endif
		EXPECT_TRUE(has(r.out, fault + ":")) << r.out;
		// The terminal's report shows the same lines.
		EXPECT_EQ(has(r.out, "broken.cpp:"), !c.innerLines[0].empty()) << r.out;
	}
}

TEST(Tapsim, EchoesTheConsoleAndNewLogLinesWithTheirEventNumbers)
{
	TempDir tmp;
	Result r = tapsim({"--disk", tmp / "disk", "--keys", "Ok Green", "--console", kProbe}, tmp);
	ASSERT_EQ(r.status, 0) << r.err;
	// The number in brackets is the event during which a line was written: 0 for TAP_Main, 2 for
	// Ok after the start tick, and 6 for Green, because Ok is followed by three ticks. A new line
	// in the log file gets the same number as the console line of its key.
	EXPECT_TRUE(has(r.err, "[0] probe: main\n")) << r.err;
	EXPECT_TRUE(has(r.err, "[2] probe: key 0x1001e at 2025-06-01 12:00:00\n")) << r.err;
	EXPECT_TRUE(has(r.err, "[6] probe: key 0x10024 at")) << r.err;
	EXPECT_TRUE(has(r.err, "[6] log: probe: green\n")) << r.err;
	// Without --console the console stays in the report.
	Result quiet = tapsim({"--disk", tmp / "disk", "--keys", "Ok", kProbe}, tmp);
	// The same run without the option must keep stderr free of the plug-in's lines, so that a
	// message of tapsim itself is not lost among them.
	EXPECT_FALSE(has(quiet.err, "probe: main")) << quiet.err;
}

// Key names are keys of the model's remote: on a type 2 remote they send its
// codes, which the plug-in's key translation turns back; hex codes stay raw.
TEST(Tapsim, KeyNamesSendTheCodesOfTheModelsRemote)
{
	// Green shows the rule: 0x10024 on model 0x5A01 but 0x10048 on 0x5A04. The hex code 0x10024 on
	// 0x5A04 must arrive unchanged, while Ok has one code on both remotes.
	struct Case {
		const char *model, *keys, *seen;
	} cases[] = {
	        {"0x5A01", "Green", "key 0x10024"},   {"0x5A04", "Green", "key 0x10048"},
	        {"0x5A04", "PageUp", "key 0x10025"},  {"0x5A04", "Ok", "key 0x1001e"},
	        {"0x5A04", "0x10024", "key 0x10024"}, {"0x5A06", "Blue", "key 0x1004a"},
	        {"0x5A10", "Green", "key 0x10024"},
	};
	for (const Case &c : cases) {
		TempDir tmp;
		Result r = tapsim({"--disk", tmp / "disk", "--model", c.model, "--keys", c.keys,
		                   "--console", kProbe},
		                  tmp);
		EXPECT_EQ(r.status, 0) << r.err;
		EXPECT_TRUE(has(r.err, c.seen)) << c.model << " " << c.keys << ": " << r.err;
	}
	// Through Chronavel's own translation the names do what they say.
	for (const char *model : {"0x5A01", "0x5A04"}) {
		TempDir tmp;
		std::string disk = tmp / "disk";
		// The same names on both models must lead to an edit, a save and the way out. If a code
		// were not turned back, the plug-in would miss a step, and either --expect-exit would end
		// the run with 7 or DST.ini would stay as it was delivered.
		Result r = tapsim({"--disk", disk, "--model", model, "--keys",
		                   "Down Down Down Right Green Ok", "--expect-exit", PLUGIN_PATH},
		                  tmp);
		EXPECT_EQ(r.status, 0) << model << ": " << r.err;
		EXPECT_NE(readFile(disk + "/ProgramFiles/Settings/DST.ini"),
		          readFile(std::string(TEST_DATA_DIR) + "/DST.ini"))
		        << model;
	}
	// The temporary folder lives to the end of this statement, which is long enough: spawn has
	// read the output into the Result by then.
	Result list = tapsim({"--list-models"}, TempDir());
	EXPECT_EQ(list.status, 0);
	EXPECT_TRUE(has(list.out, "0x5A01")) << list.out;
	for (const char *row : {"0x5A01   Chronavel Demo S2 HD (satellite)         5 (ST_TMSS)",
	                        "0x5A04   Chronavel Demo S2 Compact"})
		EXPECT_TRUE(has(list.out, row)) << list.out;
	EXPECT_TRUE(has(list.out, " 2\n")) << list.out;
}

// Every key of every remote type in the model table, pressed by name in
// tapsim, reaches a plug-in that calls KeyTranslate as the key it is: the
// simulated remote sends that remote's code and the layer's hook turns it
// back. A remote whose keys shared a code, or a map that left a key out,
// would show here as a key arriving as another.
TEST(Tapsim, EveryKeyOfEveryRemoteReachesTheHookedPluginAsItself)
{
	// The names go to tapsim and the codes are what must arrive, in this order. Exit stands here
	// twice, and both presses are expected, so the list is also the exact count of key lines.
	const struct {
		const char *name;
		dword code;
	} keys[] = {
	        {"Recall", RKEY_Recall}, {"Left", RKEY_Left},       {"Up", RKEY_Up},
	        {"Right", RKEY_Right},   {"Down", RKEY_Down},       {"Ok", RKEY_Ok},
	        {"Green", RKEY_Green},   {"Yellow", RKEY_Yellow},   {"Blue", RKEY_Blue},
	        {"Record", RKEY_Record}, {"Red", RKEY_Red},         {"White", RKEY_White},
	        {"Ab", RKEY_Ab},         {"PageUp", RKEY_PageUp},   {"PageDown", RKEY_PageDown},
	        {"VolUp", RKEY_VolUp},   {"VolDown", RKEY_VolDown}, {"ChUp", RKEY_ChUp},
	        {"ChDown", RKEY_ChDown}, {"Exit", RKEY_Exit},       {"Exit", RKEY_Exit},
	};
	std::string names;
	for (const auto &k : keys)
		names += std::string(names.empty() ? "" : " ") + k.name;

	// One model of each remote type the demo table has.
	Result list = tapsim({"--list-models"}, TempDir());
	// The models are taken from the program's own list, so a remote type added to the table is
	// tested without a change here.
	ASSERT_EQ(list.status, 0) << list.err;
	std::map<std::string, std::string> modelOfRemote;
	std::istringstream rows(list.out);
	// Where the column of the remote type starts, learnt from the heading. Until that line has
	// come the value is larger than any row, so rows above it are passed over.
	size_t column = std::string::npos;
	for (std::string row; std::getline(rows, row);) {
		if (column == std::string::npos)
			column = row.find("remote type");
		if (row.rfind("0x", 0) != 0 || column >= row.size())
			continue;
		std::string remote = row.substr(column, row.find(' ', column) - column);
		// emplace keeps the entry that is there, so each remote type is tested with the first
		// model that has it.
		modelOfRemote.emplace(remote, row.substr(0, row.find(' ')));
	}
	// Both types must have been found; otherwise a list in another layout would leave the map
	// empty and the loop below would test nothing.
	ASSERT_EQ(modelOfRemote.count("1"), 1u) << list.out;
	ASSERT_EQ(modelOfRemote.count("2"), 1u) << list.out;

	for (const auto &[remote, model] : modelOfRemote) {
		SCOPED_TRACE("remote type " + remote + ", model " + model);
		TempDir tmp;
		Result r = tapsim({"--disk", tmp / "disk", "--model", model, "--keys", names,
		                   "--console", "--fail-on-leak", "--expect-exit",
		                   kFixtures + "/keys.tap"},
		                  tmp);
		EXPECT_EQ(r.status, 0) << r.err;
		// The plug-in itself tells that its hook is in and which remote it sees. The line break at
		// the end keeps type 1 from matching a type 10.
		EXPECT_TRUE(has(r.err, "keys: hook 1, remote type " + remote + "\n")) << r.err;
		std::vector<dword> seen;
		std::istringstream lines(r.err);
		for (std::string line; std::getline(lines, line);) {
			size_t at = line.find("keys: 0x");
			// The mark is eight characters long, so the digits start right behind "0x"; stoul
			// stops at the first character that is no hex digit.
			if (at != std::string::npos)
				seen.push_back(dword(std::stoul(line.substr(at + 8), nullptr, 16)));
		}
		// A lost or doubled key ends the test here, which also keeps the index below inside both
		// lists.
		ASSERT_EQ(seen.size(), std::size(keys)) << r.err;
		for (size_t i = 0; i < seen.size(); i++)
			EXPECT_EQ(seen[i], keys[i].code)
			        << keys[i].name << std::hex << " arrived as 0x" << seen[i];
	}
}

// --fail-alloc and --fail make the host refuse the Nth such call of the run.
TEST(Tapsim, FailsTheHostCallsItIsToldTo)
{
	// Each option stands beside a run without it, so that the value is known to come from the
	// failure. Refusing allocation 1 takes away the block that the probe would leak; refusing the
	// second changes nothing. A failed open, create or write costs the log line, while the second
	// chdir and the second seek do not, and that case also shows --fail given twice.
	struct Case {
		std::vector<std::string> options;
		std::string field, value;
	} cases[] = {
	        {{}, "leaked.blocks", "1"},
	        {{"--fail-alloc", "1"}, "leaked.blocks", "0"},
	        {{"--fail-alloc", "2"}, "leaked.blocks", "1"},
	        {{}, "log#", "1"},
	        {{"--fail", "open:1"}, "log#", "0"},
	        {{"--fail", "create:1"}, "log#", "0"},
	        {{"--fail", "chdir:2", "--fail", "seek:2"}, "log#", "1"},
	        {{"--fail", "write:1"}, "log#", "0"},
	};
	// Green makes the probe write its log line and Exit makes its block count as leaked, so one
	// key sequence serves both fields. The code must be 0 throughout: a refused host call is no
	// failure of the run.
	for (const Case &c : cases) {
		TempDir tmp;
		std::vector<std::string> args = {"--disk",     tmp / "disk", "--keys",
		                                 "Green Exit", "--report",   tmp / "report.json"};
		args.insert(args.end(), c.options.begin(), c.options.end());
		args.push_back(kProbe);
		Result r = tapsim(args, tmp);
		EXPECT_EQ(r.status, 0) << r.err;
		EXPECT_EQ(readReport(tmp / "report.json", tmp)[c.field], c.value)
		        << (c.options.empty() ? "" : c.options[0] + " " + c.options[1]);
	}
}

TEST(Tapsim, FindsABarePluginNameAndReadsAScriptFromStandardInput)
{
	TempDir tmp;
	fs::copy_file(kProbe, tmp / "My.tap");
	// Every path here is relative and the program runs inside tmp, so the disk, the report and the
	// plug-in are all found from its working folder. "-" takes the script from standard input,
	// where a comment behind a key is allowed as it is in a file.
	Result r = tapsim({"--disk", "disk", "--script", "-", "--report", "report.json", "My.tap"},
	                  tmp, "Ok # from a pipe\nExit\n", tmp.path.string());
	ASSERT_EQ(r.status, 0) << r.err;
	auto rep = readReport(tmp / "report.json", tmp);
	EXPECT_EQ(rep["exited"], "true");
	// The time is the one a run starts with when --now is not given.
	EXPECT_TRUE(contains(consoleOf(rep), "\"probe: key 0x1001e at 2025-06-01 12:00:00\""));
}

TEST(Tapsim, StartsEachShotFolderAfreshAndSaysWhenTheOsdIsEmpty)
{
	TempDir tmp;
	if (!sim::writePng(tmp / "probe.png", std::vector<uint32_t>(4), 2, 2))
		GTEST_SKIP() << "this build writes no PNG files";
	std::string shots = tmp / "shots";
	fs::create_directories(shots);
	// Two left-overs of an earlier run, a shot and a marked difference. Both have names this run
	// does not write again, so they can only vanish by being removed; notes.txt is not a picture
	// of tapsim's and must stay.
	for (const char *old : {"005-Ok.png", "001-Down.diff.png"})
		writeFile(shots + "/" + old, "old");
	writeFile(shots + "/notes.txt", "mine");
	Result r = tapsim({"--disk", tmp / "disk", "--keys", "Down", "--png-dir", shots, "--report",
	                   tmp / "report.json", "--png", tmp / "end.png", kProbe},
	                  tmp);
	ASSERT_EQ(r.status, 0) << r.err;
	std::vector<std::string> names;
	for (const auto &e : fs::directory_iterator(shots))
		names.push_back(e.path().filename().string());
	// A directory is listed in no fixed order.
	std::sort(names.begin(), names.end());
	EXPECT_EQ(names, (std::vector<std::string>{"000-start.png", "001-Down.png", "notes.txt"}));
	auto rep = readReport(tmp / "report.json", tmp);
	// The probe draws nothing: every picture is the bare screen, and says so.
	EXPECT_EQ(rep["osd_empty"], "true");
	// Three although the folder has two: the picture that --png asks for counts as a shot as well
	// and comes last.
	EXPECT_EQ(rep["shots#"], "3");
	// The shot after Down carries the number of the key's own event, 2, and not that of the ticks
	// behind it.
	EXPECT_EQ(rep["shots.1.event"], "2");
	EXPECT_EQ(rep["shots.2.osd_empty"], "true");
	EXPECT_TRUE(has(r.err, "the OSD was empty at the end")) << r.err;
}

// --compare holds every shot to the picture of its name; a difference
// beyond --tolerance is exit 8 with the pixels marked beside the shot.
TEST(Tapsim, ComparesEachShotWithItsGoldenPicture)
{
	TempDir tmp;
	if (!sim::writePng(tmp / "probe.png", std::vector<uint32_t>(4), 2, 2))
		GTEST_SKIP() << "this build writes no PNG files";
	std::string gold = tmp / "gold", shots = tmp / "shots", report = tmp / "report.json";
	// All runs share one disk, one folder of shots and one of golden pictures, so the steps below
	// build on each other and cannot be reordered. The real plug-in is used because the probe
	// draws nothing that could differ.
	auto run = [&](const std::string &keys, std::vector<std::string> more) {
		std::vector<std::string> args = {"--disk",    tmp / "disk", "--keys",    keys,
		                                 "--png-dir", shots,        "--compare", gold,
		                                 "--report",  report};
		args.insert(args.end(), more.begin(), more.end());
		args.push_back(PLUGIN_PATH);
		return tapsim(args, tmp);
	};
	// The golden folder does not exist yet: this run makes it and fills it with its two shots, of
	// the start and of Down.
	Result made = run("Down", {"--update-golden"});
	ASSERT_EQ(made.status, 0) << made.err;
	EXPECT_EQ(readReport(report, tmp)["golden.updated"], "2");
	EXPECT_TRUE(fs::exists(gold + "/000-start.png"));
	EXPECT_TRUE(fs::exists(gold + "/001-Down.png"));
	// A second run must give the same pictures to the last bit, as no tolerance is set; if it did
	// not, the differences counted below would mean nothing.
	Result same = run("Down", {});
	EXPECT_EQ(same.status, 0) << same.err;
	EXPECT_EQ(readReport(report, tmp)["golden.compared"], "2");

	// One pixel of the golden shot changed by 40 in green.
	std::vector<uint32_t> px;
	int w = 0, h = 0;
	std::string error;
	ASSERT_TRUE(sim::readPng(gold + "/001-Down.png", &px, &w, &h, &error)) << error;
	// The pixels lie row by row, so this is x 10 and y 20, the point that the message and the
	// report must name.
	uint32_t &p = px[size_t(20) * w + 10];
	// Green is the second lowest byte. Dark values go up and bright ones down, 100 to 140 and 200
	// to 160, so the difference is 40 either way and the result cannot leave the byte and spill
	// into red.
	p = (p & 0xFFFF00FF) | ((p >> 8 & 0xFF) < 128 ? (p >> 8 & 0xFF) + 40 : (p >> 8 & 0xFF) - 40)
	                               << 8;
	ASSERT_TRUE(sim::writePng(gold + "/001-Down.png", px, w, h));
	Result differs = run("Down", {});
	EXPECT_EQ(differs.status, 8) << differs.err;
	EXPECT_TRUE(has(differs.err, "001-Down.png: 1 pixels differ from")) << differs.err;
	EXPECT_TRUE(has(differs.err, "the first at (10, 20)")) << differs.err;
	auto rep = readReport(report, tmp);
	EXPECT_EQ(rep["outcome"], "\"golden_differs\"");
	EXPECT_EQ(rep["golden.failures#"], "1");
	EXPECT_EQ(rep["golden.failures.0.first.x"], "10");
	EXPECT_EQ(rep["golden.failures.0.first.y"], "20");
	EXPECT_EQ(rep["golden.failures.0.differing_pixels"], "1");
	std::vector<uint32_t> diff;
	// The picture of the differences lies beside the shot. The changed pixel is marked with one
	// fixed colour and its right neighbour, which did not change, must not have it.
	ASSERT_TRUE(sim::readPng(shots + "/001-Down.diff.png", &diff, &w, &h, &error)) << error;
	EXPECT_EQ(diff[size_t(20) * w + 10], 0xFFFF00FFu);
	EXPECT_NE(diff[size_t(20) * w + 11], 0xFFFF00FFu);

	// The limit itself is still allowed: a difference of 40 passes with 40 and fails with 39.
	EXPECT_EQ(run("Down", {"--tolerance", "40"}).status, 0);
	EXPECT_EQ(run("Down", {"--tolerance", "39"}).status, 8);
	// A shot without a golden picture, and a golden picture the run no
	// longer takes, fail too.
	Result more = run("Down Up", {"--tolerance", "40"});
	EXPECT_EQ(more.status, 8);
	EXPECT_TRUE(has(more.err, "002-Up.png: no golden picture")) << more.err;
	// With no keys only the start is shot. The changed picture of Down is not compared at all, but
	// it must be missed, or a run that stopped early would pass.
	Result fewer = run("", {});
	EXPECT_EQ(fewer.status, 8);
	EXPECT_TRUE(has(fewer.err, "001-Down.png: the run took no such shot")) << fewer.err;
}

} // namespace

// --install puts the plug-in's own files in their folders, on a disk made
// for the run and on one kept from an earlier run alike, over older copies.
TEST(Tapsim, InstallPutsFilesInTheirFoldersOnEveryDisk)
{
	TempDir tmp;
	writeFile(tmp / "Mine.lng", "en_000=One\r\n");
	// Four bytes and no real font: the file only has to be put in its place, and its ending
	// decides that the place is the Fonts folder.
	writeFile(tmp / "Mine.ufnt", "UFNT");
	// The first round makes the disk, the second finds it there with the old copy in place. The
	// language file has changed in between, so the text tells whether the copy was replaced or
	// kept.
	for (int run = 0; run < 2; run++) {
		if (run == 1)
			writeFile(tmp / "Mine.lng", "en_000=Two\r\n");
		// No plug-in is named, so tapsim takes its default, and the two keys lead out of it.
		Result r = tapsim({"--disk", tmp / "disk", "--install", tmp / "Mine.lng",
		                   "--install", tmp / "Mine.ufnt", "--keys", "Exit Ok"},
		                  tmp);
		ASSERT_EQ(r.status, 0) << r.err;
		EXPECT_EQ(readFile(tmp / "disk/ProgramFiles/Settings/Mine.lng"),
		          run == 0 ? "en_000=One\r\n" : "en_000=Two\r\n");
		EXPECT_EQ(readFile(tmp / "disk/ProgramFiles/Settings/Fonts/Mine.ufnt"), "UFNT");
	}
}
